// What the system information dialog tells about this machine, read from Linux's own
// sources: /proc/cpuinfo and sysfs for the processor, sysinfo(2) for memory and swap,
// uname(2) and os-release for the system, /proc/self/mounts and statvfs(3) for the mounted
// file systems, /proc/self/maps for the folder of the system's libraries, and the process
// environment. Paths are parameters so tests can give theirs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::platform {

struct SystemFactSources {
    std::string cpuInfo = "/proc/cpuinfo";
    std::string cpuFreqMax = "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";  // kHz
    std::string osRelease = "/etc/os-release";
    std::string mounts = "/proc/self/mounts";
    std::string sysBlock = "/sys/block";
    std::string diskByLabel = "/dev/disk/by-label";
    std::string processMaps = "/proc/self/maps";
};

// The processor as the first entry of /proc/cpuinfo describes it.
struct ProcessorFacts {
    unsigned count = 0;
    std::string machine;     // uname's machine: "x86_64", "i686", "armv7l", "aarch64"
    std::string modelName;   // "Intel(R) Core(TM) i7-8650U CPU @ 1.90GHz", or "" when not told
    std::optional<unsigned> family, model, stepping;  // x86 only
};

enum class MountKind { Removable, Fixed, Optical, Remote };

struct MountedFileSystem {
    std::string device;      // "/dev/sda1", "server:/export"
    std::string mountPoint;
    std::string type;        // "ext4", "vfat", "nfs4"
    std::string label;       // from /dev/disk/by-label; "" when none is known
    MountKind kind = MountKind::Fixed;
    std::optional<std::uint64_t> totalBytes, freeBytes;  // statvfs; free is what users may fill
};

struct SystemFacts {
    ProcessorFacts processor;
    std::uint64_t ramBytes = 0;
    std::uint64_t swapBytes = 0;
    std::string kernel;          // "Linux 6.1.0-18-amd64"
    std::string distribution;    // os-release's PRETTY_NAME, "" when unknown
    std::string programFolder;   // the folder of the running program
    // The folder of the system's shared libraries, as the C library this program runs with
    // lies in ("/usr/lib/x86_64-linux-gnu"): what the system folder of Windows is to it.
    std::string systemFolder;
    std::vector<MountedFileSystem> mounts;
    std::vector<std::string> environment;  // "NAME=value" entries in the process's order
};

// Sizes are asked only of fixed file systems (as a removable, optical or network one may
// wait for its medium or its server).
SystemFacts ReadSystemFacts(const SystemFactSources& sources = {});

// The processor clock in hertz: /proc/cpuinfo's "cpu MHz", else the cpufreq maximum; 0 when
// neither can be read.
std::uint64_t ReadCpuFrequency(const SystemFactSources& sources = {});

}  // namespace tarvik::platform
