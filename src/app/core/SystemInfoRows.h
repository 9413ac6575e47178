// The rows of the system information report, made from the machine's facts: the hardware,
// the system, the mounted drives and the environment, as the dialog and `tarvik-cli sysinfo`
// show them. Pure text making, so every rule is tested without the machine.
#pragma once

#include "platform/SystemFacts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

struct InfoRow {
    std::string caption;
    std::string value;
};

struct DriveRow {
    std::string name;         // the mount point, a blank and the label
    std::string fileSystem;
    std::string totalSize;    // "500.00 MB", "2.00 GB"; "" when not asked
    std::string freeSpace;
    platform::MountKind kind = platform::MountKind::Fixed;
    std::optional<std::uint64_t> totalBytes, freeBytes;
};

struct DisplayFacts {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
};

// How "%n" writes a number: the locale's decimal point and thousands separator.
struct NumberFormat {
    std::string decimalPoint = ".";
    std::string groupSeparator = ",";
};

// "Intel Pentium II, model number 5, stepping 2" for the architectures that have a name of
// their own; the processor's model name for the others (x86-64, 64-bit ARM, ...).
std::string CpuTypeText(const platform::ProcessorFacts& processor);

// The fifth row is always there: "Frequency:" when the clock is known, else empty.
std::vector<InfoRow> HardwareRows(const platform::SystemFacts& facts, const std::optional<DisplayFacts>& display,
                                  std::uint64_t cpuHertz);
std::vector<InfoRow> SoftwareRows(const platform::SystemFacts& facts);
std::vector<DriveRow> DriveRows(const platform::SystemFacts& facts, const NumberFormat& format = {});
// Values of variables whose names mark them as secrets are masked, and so are the secrets
// inside any other value (MaskSecretsInValue).
std::vector<InfoRow> EnvironmentRows(const std::vector<std::string>& environment);

// "%n MB" below 1024 MiB, else "%n GB" of the value over 1024; "%n": two decimals, groups.
std::string FormatMegabytes(double mebibytes, const NumberFormat& format = {});
bool IsSecretName(const std::string& name);
// The value with the secrets it carries masked: the password of a URL's user info
// ("postgres://user:********@host") and the value of every "key=value" pair whose key
// names a secret ("token=********&page=2").
std::string MaskSecretsInValue(const std::string& value);
inline constexpr const char* kMaskedValue = "********";

}  // namespace tarvik
