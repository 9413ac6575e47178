#include "platform/SystemFacts.h"

#include "platform/BlockDeviceStack.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace tarvik::platform {

namespace {

namespace fs = std::filesystem;

std::string trim(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// "key : value" lines of the first processor entry of /proc/cpuinfo (up to its blank line).
std::vector<std::pair<std::string, std::string>> firstCpuEntry(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> fields;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (trim(line).empty()) {
            if (!fields.empty()) break;
            continue;
        }
        const auto colon = line.find(':');
        if (colon != std::string::npos) fields.emplace_back(trim(line.substr(0, colon)), trim(line.substr(colon + 1)));
    }
    return fields;
}

std::string fieldOf(const std::vector<std::pair<std::string, std::string>>& fields, const std::string& key) {
    for (const auto& [k, v] : fields)
        if (k == key) return v;
    return "";
}

std::optional<unsigned> numberField(const std::vector<std::pair<std::string, std::string>>& fields,
                                    const std::string& key) {
    const std::string text = fieldOf(fields, key);
    unsigned value = 0;
    std::istringstream in(text);
    if (!(in >> value)) return std::nullopt;
    return value;
}

ProcessorFacts readProcessor(const SystemFactSources& sources) {
    ProcessorFacts p;
    p.count = std::max(1u, std::thread::hardware_concurrency());
    utsname names {};
    if (::uname(&names) == 0) p.machine = names.machine;
    const auto fields = firstCpuEntry(sources.cpuInfo);
    // x86 says "model name"; other architectures name the model in fields of their own.
    for (const char* key : {"model name", "Model", "cpu model", "cpu", "Processor"})
        if (p.modelName.empty()) p.modelName = fieldOf(fields, key);
    if (!fieldOf(fields, "vendor_id").empty()) {
        p.family = numberField(fields, "cpu family");
        p.model = numberField(fields, "model");
        p.stepping = numberField(fields, "stepping");
    }
    return p;
}

std::string prettyName(const std::string& osRelease) {
    std::ifstream in(osRelease);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        std::string value = line.substr(12);
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        return value;
    }
    return "";
}

bool isRemoteType(const std::string& type) {
    static const std::set<std::string> remote{"nfs", "nfs4", "cifs", "smb3", "smbfs", "9p", "ceph",
                                              "glusterfs", "afs", "fuse.sshfs", "davfs", "fuse.davfs2"};
    return remote.count(type) > 0;
}

bool isBlockDevice(const std::string& path) {
    struct stat st {};
    return path.rfind("/dev/", 0) == 0 && ::stat(path.c_str(), &st) == 0 && S_ISBLK(st.st_mode);
}

// The kernel name of the whole disk that holds a device ("sdb" for /dev/sdb1).
std::string diskNameOf(const std::string& device, const std::string& sysBlock) {
    std::error_code ec;
    const std::string name = fs::path(fs::canonical(device, ec)).filename().string();
    if (name.empty()) return "";
    if (fs::exists(fs::path(sysBlock) / name, ec)) return name;
    for (const auto& disk : fs::directory_iterator(sysBlock, ec))
        if (fs::exists(disk.path() / name, ec)) return disk.path().filename().string();
    return name;
}

MountKind kindOf(const std::string& device, const std::string& type, const std::string& sysBlock) {
    if (isRemoteType(type)) return MountKind::Remote;
    const std::string disk = diskNameOf(device, sysBlock);
    if (disk.rfind("sr", 0) == 0 || type == "iso9660" || type == "udf") return MountKind::Optical;
    std::ifstream removable(fs::path(sysBlock) / disk / "removable");
    int flag = 0;
    return removable >> flag && flag == 1 ? MountKind::Removable : MountKind::Fixed;
}

// udev's link names write unusual characters as \xNN.
std::string unescapeUdev(const std::string& name) {
    std::string out;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name.compare(i, 2, "\\x") == 0 && i + 3 < name.size() && std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
            std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
            out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

std::string labelOf(const std::string& device, const std::string& byLabel) {
    std::error_code ec;
    const fs::path target = fs::canonical(device, ec);
    if (ec) return "";
    for (const auto& link : fs::directory_iterator(byLabel, ec))
        if (fs::canonical(link.path(), ec) == target) return unescapeUdev(link.path().filename().string());
    return "";
}

std::vector<MountedFileSystem> readMounts(const SystemFactSources& sources) {
    std::vector<MountedFileSystem> mounts;
    std::set<std::string> seen;
    std::ifstream in(sources.mounts);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        MountedFileSystem m;
        if (!(fields >> m.device >> m.mountPoint >> m.type)) continue;
        m.device = UnescapeMountField(m.device);
        m.mountPoint = UnescapeMountField(m.mountPoint);
        const bool remote = isRemoteType(m.type);
        // Pseudo file systems have no device; a device mounted twice (bind mounts) is shown once.
        if ((!remote && !isBlockDevice(m.device)) || !seen.insert(m.device).second) continue;
        std::error_code ec;
        if (!fs::is_directory(m.mountPoint, ec)) continue;
        m.kind = kindOf(m.device, m.type, sources.sysBlock);
        if (m.kind == MountKind::Fixed) {
            m.label = labelOf(m.device, sources.diskByLabel);
            struct statvfs vfs {};
            if (::statvfs(m.mountPoint.c_str(), &vfs) == 0) {
                m.totalBytes = std::uint64_t(vfs.f_frsize) * vfs.f_blocks;
                m.freeBytes = std::uint64_t(vfs.f_frsize) * vfs.f_bavail;
            }
        }
        mounts.push_back(std::move(m));
    }
    return mounts;
}

std::string programFolder() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? "" : exe.parent_path().string();
}

// The folder of the C library among the files mapped into the process ("libc.so.6", or
// "libc-2.31.so" on older systems); "" when none is.
std::string systemFolder(const std::string& maps) {
    std::ifstream in(maps);
    std::string line;
    while (std::getline(in, line)) {
        const auto slash = line.find('/');
        if (slash == std::string::npos) continue;
        const fs::path file = line.substr(slash);
        const std::string name = file.filename().string();
        if (name.rfind("libc.so", 0) == 0 || (name.rfind("libc-", 0) == 0 && name.find(".so") != std::string::npos))
            return file.parent_path().string();
    }
    return "";
}

}  // namespace

SystemFacts ReadSystemFacts(const SystemFactSources& sources) {
    SystemFacts facts;
    facts.processor = readProcessor(sources);
    struct sysinfo info {};
    if (::sysinfo(&info) == 0) {
        facts.ramBytes = std::uint64_t(info.totalram) * info.mem_unit;
        facts.swapBytes = std::uint64_t(info.totalswap) * info.mem_unit;
    }
    utsname names {};
    if (::uname(&names) == 0) facts.kernel = std::string(names.sysname) + " " + names.release;
    facts.distribution = prettyName(sources.osRelease);
    facts.programFolder = programFolder();
    facts.systemFolder = systemFolder(sources.processMaps);
    facts.mounts = readMounts(sources);
    for (char** entry = environ; entry && *entry; ++entry) facts.environment.emplace_back(*entry);
    return facts;
}

std::uint64_t ReadCpuFrequency(const SystemFactSources& sources) {
    const std::string mhz = fieldOf(firstCpuEntry(sources.cpuInfo), "cpu MHz");
    try {
        if (!mhz.empty() && std::stod(mhz) > 0) return static_cast<std::uint64_t>(std::stod(mhz) * 1e6 + 0.5);
    } catch (const std::exception&) {
    }
    std::ifstream in(sources.cpuFreqMax);
    std::uint64_t kilohertz = 0;
    return in >> kilohertz ? kilohertz * 1000 : 0;
}

}  // namespace tarvik::platform
