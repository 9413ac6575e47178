// Logical sector access: the choice of the platform path, the module's state, and the NT
// path (Linux: volumes of the drive map) with its one cached volume handle.
#include "diskio/LogicalSectors.h"

#include "diskio/Helpers.h"
#include "diskio/LogicalSectors9x.h"
#include "diskio/TransferReads.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace tarvik {

namespace {

constexpr std::uint32_t kMaxChunkSectors = 128;

struct LogicalState {
    bool started = false;
    bool isNT = true;
    bool useInt25 = true;
    std::unique_ptr<platform::ByteSource> ntHandle;  // the cached volume handle
    std::optional<std::uint8_t> ntDrive;
    TDriveGeometry ntGeometry;
    unsigned sectorShift = 9;
    std::array<std::uint8_t, 65536> transferBuffer{};
};

LogicalState& state() {
    static LogicalState s;
    return s;
}

void ensureStarted(const EngineContext* warn = nullptr) {
    if (!state().started) StartLogicalDiskIo(warn);
}

std::string rootOf(std::uint8_t drive) {
    return std::string(1, static_cast<char>('A' + drive - 1)) + R"(:\)";
}

bool NtOpenVolume(std::uint8_t drive) {
    LogicalState& s = state();
    if (s.ntHandle && s.ntDrive == drive) return true;
    s.ntHandle.reset();
    const std::string name = LogicalDeviceName(drive);
    std::string error;
    if (!name.empty()) s.ntHandle = platform::rawDevices().open(name, &error);
    s.ntDrive = drive;
    if (!s.ntHandle) return false;
    TDriveGeometry g;
    // A sector size of 0 would make every position 0 and every read empty: refuse it.
    if (!GetLogicalGeometry(drive, g) || g.BytesPerSector == 0) {
        s.ntHandle.reset();
        return false;
    }
    s.ntGeometry = g;
    s.sectorShift = static_cast<unsigned>(std::lround(std::log2(double(g.BytesPerSector))));
    return true;
}

bool NtReadVolume(std::uint8_t drive, std::uint32_t sector, std::uint16_t count, std::span<std::uint8_t> buffer) {
    if (!NtOpenVolume(drive)) return false;
    LogicalState& s = state();
    const std::size_t bytesPerSector = s.ntGeometry.BytesPerSector;
    const std::size_t bytes = std::size_t(count) * bytesPerSector;
    if (buffer.size() < bytes) return false;
    const std::size_t maxChunk = std::min<std::size_t>(kMaxChunkSectors * bytesPerSector, s.transferBuffer.size());
    return ReadThroughTransfer(*s.ntHandle, std::uint64_t(sector) << s.sectorShift, buffer.first(bytes),
                               std::span<std::uint8_t>(s.transferBuffer).first(maxChunk), {});
}

bool NtGetGeometry(std::uint8_t drive, TDriveGeometry& geometry) {
    const std::string name = LogicalDeviceName(drive);
    if (name.empty()) return false;
    auto& devices = platform::rawDevices();
    if (devices.linuxSource(name).empty()) return false;
    if (devices.driveType(rootOf(drive)) == platform::DriveType::CdRom) {
        geometry = TDriveGeometry{};
        geometry.GeometryKind = gkCDROM;
        geometry.Removable = 1;
        geometry.BytesPerSector = kCdSectorBytes;
        return true;
    }
    const auto disk = devices.geometry(name);
    if (!disk) return false;
    geometry = GeometryFromDisk(*disk);
    return true;
}

}  // namespace

std::string LogicalDeviceName(std::uint8_t Drive) {
    if (Drive < 1 || Drive > 26) return {};
    return std::string(R"(\\.\)") + static_cast<char>('A' + Drive - 1) + ":";
}

bool ReadLogicalSectors(std::uint8_t Drive, std::uint32_t Sector, std::uint16_t Count, EngineContext* Ask,
                        std::span<std::uint8_t> Buffer) {
    if (Count == 0) return true;
    ensureStarted(Ask);
    LogicalState& s = state();
    if (s.isNT) return NtReadVolume(Drive, Sector, Count, Buffer);
    if (win9xio::CdIsCdRom(Drive)) return win9xio::CdReadSectors(Drive, Sector, Count, Ask, Buffer);
    if (!s.useInt25) return false;
    return HasFat32Api() ? win9xio::Ext7305Read(Drive, Sector, Count, Buffer)
                         : win9xio::Int25Read(Drive, Sector, Count, Buffer);
}

bool GetLogicalGeometry(std::uint8_t Drive, TDriveGeometry& Geometry) {
    ensureStarted();
    LogicalState& s = state();
    TDriveGeometry g;
    bool ok = false;
    if (s.isNT) {
        ok = NtGetGeometry(Drive, g);
    } else if (win9xio::CdIsCdRom(Drive)) {
        g.GeometryKind = gkCDROM;
        g.Removable = 1;
        g.BytesPerSector = kCdSectorBytes;
        ok = true;
    } else {
        ok = s.useInt25 && win9xio::IoctlGetParams(Drive, g);
    }
    if (ok) Geometry = g;
    return ok;
}

void StartLogicalDiskIo(const EngineContext* Warn) {
    LogicalState& s = state();
    if (s.started) StopLogicalDiskIo();
    s.started = true;
    s.isNT = IsWindowsNT();
    s.useInt25 = true;
    if (!s.isNT) win9xio::OpenLogicalServices(Warn);
}

void StopLogicalDiskIo() {
    LogicalState& s = state();
    s.ntHandle.reset();
    s.ntDrive.reset();
    win9xio::CloseLogicalServices();
    s.started = false;
}

void SetUseInt25(bool value) {
    ensureStarted();
    state().useInt25 = value;
}

platform::DriveType LogicalDriveType(std::uint8_t Drive) {
    if (Drive < 1 || Drive > 26) return platform::DriveType::Unknown;
    ensureStarted();
    if (!state().isNT) return win9xio::DosDriveType(Drive);
    return platform::rawDevices().driveType(rootOf(Drive));
}

bool GetLogicalVolumeInformation(std::uint8_t Drive, platform::VolumeInformation& info) {
    if (Drive < 1 || Drive > 26) return false;
    ensureStarted();
    const auto answer = state().isNT ? platform::rawDevices().volumeInformation(rootOf(Drive))
                                     : win9xio::DosVolumeInformation(Drive);
    if (!answer) return false;
    info = *answer;
    return true;
}

std::string LogicalDriveSource(std::uint8_t Drive) {
    const std::string name = LogicalDeviceName(Drive);
    return name.empty() ? std::string() : platform::rawDevices().linuxSource(name);
}

}  // namespace tarvik
