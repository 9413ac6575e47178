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

// Keys of "key=value" pairs inside a value. Wider than the variable names: a variable named
// PWD is the working folder, a "pwd=" inside a connection string is a password.
bool isSecretKey(const std::string& key) {
    const std::string k = upper(key);
    for (const char* marker : {"PASSWORD", "PASSWD", "PWD", "PASS", "SECRET", "TOKEN", "KEY", "AUTH", "CREDENTIAL"})
        if (k.find(marker) != std::string::npos) return true;
    return false;
}

bool isKeyChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
}

// Where a masked part of a value ends: the separators of query strings, option lists and
// connection strings.
bool endsSecret(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0 || c == '&' || c == ';' || c == ',' || c == '"' ||
           c == '\'';
}

// scheme://user:password@host: the password, up to the last "@" of the authority (a
// password may hold "@" itself).
void maskUserInfoPasswords(std::string& text) {
    for (std::size_t at = text.find("://"); at != std::string::npos; at = text.find("://", at + 3)) {
        const std::size_t start = at + 3;
        const std::size_t authorityEnd = text.find_first_of("/?# \t", start);
        const std::size_t userEnd = text.rfind('@', authorityEnd == std::string::npos ? text.size() : authorityEnd);
        if (userEnd == std::string::npos || userEnd < start) continue;
        const std::size_t colon = text.find(':', start);
        if (colon == std::string::npos || colon > userEnd || colon + 1 == userEnd) continue;
        text.replace(colon + 1, userEnd - colon - 1, kMaskedValue);
    }
}

void maskSecretPairs(std::string& text) {
    for (std::size_t eq = text.find('='); eq != std::string::npos; eq = text.find('=', eq + 1)) {
        std::size_t keyStart = eq;
        while (keyStart > 0 && isKeyChar(text[keyStart - 1])) --keyStart;
        if (keyStart == eq || !isSecretKey(text.substr(keyStart, eq - keyStart))) continue;
        std::size_t valueStart = eq + 1;
        std::size_t valueEnd = valueStart;
        if (valueStart < text.size() && (text[valueStart] == '"' || text[valueStart] == '\'')) {
            // A quoted value runs to its closing quote, blanks and all.
            const char quote = text[valueStart++];
            valueEnd = text.find(quote, valueStart);
            if (valueEnd == std::string::npos) valueEnd = text.size();
        } else {
            while (valueEnd < text.size() && !endsSecret(text[valueEnd])) ++valueEnd;
        }
        if (valueEnd == valueStart) continue;
        text.replace(valueStart, valueEnd - valueStart, kMaskedValue);
        eq += std::string(kMaskedValue).size();
    }
}

}  // namespace

std::string MaskSecretsInValue(const std::string& value) {
    std::string text = value;
    maskUserInfoPasswords(text);
    maskSecretPairs(text);
    return text;
}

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
        row.value = IsSecretName(row.caption) ? kMaskedValue : MaskSecretsInValue(row.value);
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace tarvik
