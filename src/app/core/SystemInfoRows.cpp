#include "app/core/SystemInfoRows.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

namespace tarvik {

namespace {

std::string hex(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// The architecture's number in the report's table, where the machine has one.
std::optional<int> architectureNumber(const std::string& machine) {
    const auto starts = [&](const char* prefix) { return machine.rfind(prefix, 0) == 0; };
    if (machine.size() == 4 && machine[0] == 'i' && machine.substr(2) == "86") return 0;  // i386 .. i686
    if (starts("mips")) return 1;
    if (machine == "alpha") return 2;
    if (starts("ppc")) return 3;
    if (starts("sh")) return 4;
    if (starts("arm")) return 5;  // 32-bit ARM; aarch64 has no entry
    if (machine == "ia64") return 6;
    return std::nullopt;
}

std::string intelText(const platform::ProcessorFacts& p) {
    static const char* const suffix[] = {" 80386", " 80486", " Pentium", " Pentium II", " Pentium III",
                                         " Pentium IV", " Pentium V"};
    std::string text = "Intel";
    const unsigned level = p.family.value_or(0);
    if (level < 3 || level > 9) return text;
    text += suffix[level - 3];
    const unsigned model = p.model.value_or(0), stepping = p.stepping.value_or(0);
    if (level >= 5) return text + ", model number " + hex(model) + ", stepping " + hex(stepping);
    // The 386 and 486 name their stepping with a letter and a number, as "B1".
    return text + ", stepping " + std::string(1, char('A' + std::min(model, 25u))) + hex(stepping);
}

std::string withGroups(std::uint64_t whole, const std::string& separator) {
    std::string digits = std::to_string(whole);
    for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(std::size_t(at), separator);
    return digits;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

std::string CpuTypeText(const platform::ProcessorFacts& processor) {
    static const char* const names[] = {"", "MIPS", "Alpha", "PPC", "SHX", "ARM", "IA64"};
    const auto number = architectureNumber(processor.machine);
    if (!number) return processor.modelName.empty() ? processor.machine : processor.modelName;
    return *number == 0 ? intelText(processor) : names[*number];
}

std::string FormatMegabytes(double mebibytes, const NumberFormat& format) {
    const bool gigabytes = mebibytes >= 1024;
    const double value = gigabytes ? mebibytes / 1024 : mebibytes;
    const auto hundredths = static_cast<std::uint64_t>(std::llround(std::max(0.0, value) * 100));
    char cents[4];
    std::snprintf(cents, sizeof cents, "%02u", unsigned(hundredths % 100));
    return withGroups(hundredths / 100, format.groupSeparator) + format.decimalPoint + cents +
           (gigabytes ? " GB" : " MB");
}

bool IsSecretName(const std::string& name) {
    const std::string n = upper(name);
    for (const char* marker : {"TOKEN", "SECRET", "PASSWORD", "PASSWD", "KEY", "CREDENTIAL", "AUTH"})
        if (n.find(marker) != std::string::npos) return true;
    return false;
}

std::vector<InfoRow> HardwareRows(const platform::SystemFacts& facts, const std::optional<DisplayFacts>& display,
                                  std::uint64_t cpuHertz) {
    std::vector<InfoRow> rows;
    rows.push_back({"Number of processors:", std::to_string(facts.processor.count)});
    rows.push_back({"CPU type:", CpuTypeText(facts.processor)});
    std::string resolution = "no display";
    if (display) {
        const int bits = std::clamp(display->bitsPerPixel, 0, 63);
        resolution = std::to_string(display->width) + "x" + std::to_string(display->height) + ", " +
                     std::to_string(display->bitsPerPixel) + "-bits(" + std::to_string(std::uint64_t(1) << bits) +
                     " colors)";
    }
    rows.push_back({"Display resolution:", resolution});
    rows.push_back({"Installed RAM:", std::to_string(facts.ramBytes / 1024) + " KB"});
    if (cpuHertz > 0)
        rows.push_back({"Frequency:", std::to_string((cpuHertz + 500000) / 1000000) + " MHz"});
    else
        rows.push_back({"", ""});
    return rows;
}

std::vector<InfoRow> SoftwareRows(const platform::SystemFacts& facts) {
    std::vector<InfoRow> rows;
    if (!facts.kernel.empty()) rows.push_back({"Kernel version:", facts.kernel});
    if (!facts.distribution.empty()) rows.push_back({"Distribution:", facts.distribution});
    rows.push_back({"Swap size:", std::to_string(facts.swapBytes >> 20) + " MB"});
    if (!facts.programFolder.empty()) rows.push_back({"Program directory:", facts.programFolder});
    if (!facts.systemFolder.empty()) rows.push_back({"System directory:", facts.systemFolder});
    return rows;
}

std::vector<DriveRow> DriveRows(const platform::SystemFacts& facts, const NumberFormat& format) {
    std::vector<DriveRow> rows;
    for (const auto& m : facts.mounts) {
        DriveRow row;
        row.kind = m.kind;
        row.name = m.mountPoint + " " + m.label;
        if (m.kind == platform::MountKind::Fixed) {
            row.fileSystem = m.type;
            row.totalBytes = m.totalBytes;
            row.freeBytes = m.freeBytes;
            const auto mebibytes = [](std::uint64_t bytes) { return double(bytes) / 1024 / 1024; };
            if (m.totalBytes) row.totalSize = FormatMegabytes(mebibytes(*m.totalBytes), format);
            if (m.freeBytes) row.freeSpace = FormatMegabytes(mebibytes(*m.freeBytes), format);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<InfoRow> EnvironmentRows(const std::vector<std::string>& environment) {
    std::vector<InfoRow> rows;
    for (const std::string& entry : environment) {
        const auto equals = entry.find('=');
        InfoRow row{entry.substr(0, equals), equals == std::string::npos ? "" : entry.substr(equals + 1)};
        if (IsSecretName(row.caption)) row.value = kMaskedValue;
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tarvik
