// Logical sector access: the choice of the platform path, the module's state, and the NT
// path (Linux: volumes of the drive map) with its one cached volume handle, all kept in the
// disk services of the context a call is given.
#include "diskio/LogicalSectors.h"

#include "diskio/DiskServices.h"
#include "diskio/LogicalSectors9x.h"
#include "diskio/TransferReads.h"
#include "ports/EngineContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace tarvik {

namespace {

constexpr std::uint32_t kMaxChunkSectors = 128;

std::string rootOf(std::uint8_t drive) {
    // Drive 1 gives "A:\"; each caller reaches this only for drives 1 to 26, through a
    // LogicalDeviceName check or an explicit range check.
    return std::string(1, static_cast<char>('A' + drive - 1)) + R"(:\)";
}

bool NtGetGeometry(DiskServices& d, std::uint8_t drive, TDriveGeometry& geometry) {
    const std::string name = LogicalDeviceName(drive);
    if (name.empty()) return false;
    auto& devices = d.RawDevices();
    // A drive letter with no Linux source behind it in the device table has no geometry.
    if (devices.linuxSource(name).empty()) return false;
    if (devices.driveType(rootOf(drive)) == platform::DriveType::CdRom) {
        // A CD-ROM gets a record with no counts, only the kind, Removable and the CD sector size,
        // without asking the device for its geometry.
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

bool NtOpenVolume(DiskServices& d, std::uint8_t drive) {
    LogicalModuleState& s = d.Logical;
    // One handle is cached: asking for another drive closes the current one. A failed open still
    // records the drive but no handle, so the next call tries to open it again.
    if (s.ntHandle && s.ntDrive == drive) return true;
    s.ntHandle.reset();
    const std::string name = LogicalDeviceName(drive);
    std::string error;
    if (!name.empty()) s.ntHandle = d.RawDevices().open(name, &error);
    s.ntDrive = drive;
    if (!s.ntHandle) return false;
    TDriveGeometry g;
    // A sector size of 0 would make every position 0 and every read empty: refuse it.
    if (!NtGetGeometry(d, drive, g) || g.BytesPerSector == 0) {
        s.ntHandle.reset();
        return false;
    }
    s.ntGeometry = g;
    // The shift turns a sector number into a byte offset: 512 gives 9, 2048 gives 11.
    s.sectorShift = static_cast<unsigned>(std::lround(std::log2(double(g.BytesPerSector))));
    return true;
}

bool NtReadVolume(DiskServices& d, std::uint8_t drive, std::uint32_t sector, std::uint16_t count,
                  std::span<std::uint8_t> buffer) {
    if (!NtOpenVolume(d, drive)) return false;
    LogicalModuleState& s = d.Logical;
    const std::size_t bytesPerSector = s.ntGeometry.BytesPerSector;
    const std::size_t bytes = std::size_t(count) * bytesPerSector;
    // Only count sectors' worth of the buffer is filled; a smaller buffer fails before any read.
    if (buffer.size() < bytes) return false;
    // Chunks hold at most 128 sectors and never exceed the 64 KiB transfer buffer: 512-byte
    // sectors give 65536 bytes, while 4096-byte sectors give 16 sectors rather than 128.
    const std::size_t maxChunk = std::min<std::size_t>(kMaxChunkSectors * bytesPerSector, s.transferBuffer.size());
    return ReadThroughTransfer(*s.ntHandle, std::uint64_t(sector) << s.sectorShift, buffer.first(bytes),
                               std::span<std::uint8_t>(s.transferBuffer).first(maxChunk), {});
}

void StartLogicalModule(DiskServices& d, const EngineContext* warn) {
    LogicalModuleState& s = d.Logical;
    // Starting again stops first, dropping the cached volume handle and the 9x services. Family is
    // read only here, so a later change to it takes effect only after a restart.
    if (s.started) StopLogicalModule(d);
    s.started = true;
    s.isNT = d.Family == platform::PlatformFamily::WindowsNT;
    if (!s.isNT) win9xio::OpenLogicalServices(d, warn);
}

// The read and query entry points start the module here on first use; only a read passes a context
// for warnings.
DiskServices& started(EngineContext& engine, const EngineContext* warn = nullptr) {
    DiskServices& d = DisksOf(engine);
    if (!d.Logical.started) StartLogicalModule(d, warn);
    return d;
}

}  // namespace

void StopLogicalModule(DiskServices& d) {
    LogicalModuleState& s = d.Logical;
    s.ntHandle.reset();
    s.ntDrive.reset();
    // The 9x handles are closed whatever the family, and started is cleared last.
    win9xio::CloseLogicalServices(d);
    s.started = false;
}

std::string LogicalDeviceName(std::uint8_t Drive) {
    if (Drive < 1 || Drive > 26) return {};
    return std::string(R"(\\.\)") + static_cast<char>('A' + Drive - 1) + ":";
}

bool ReadLogicalSectors(EngineContext& Engine, std::uint8_t Drive, std::uint32_t Sector, std::uint16_t Count,
                        EngineContext* Ask, std::span<std::uint8_t> Buffer) {
    // A zero count succeeds without starting the module or touching the buffer.
    if (Count == 0) return true;
    DiskServices& d = started(Engine, Ask);
    if (d.Logical.isNT) return NtReadVolume(d, Drive, Sector, Count, Buffer);
    // On the 9x path a CD-ROM is read by its own service before the UseInt25 switch is consulted,
    // so that switch never blocks CD reads; other drives use the 7305 read where the FAT32 API
    // exists, else INT 25.
    if (win9xio::CdIsCdRom(d, Drive)) return win9xio::CdReadSectors(d, Drive, Sector, Count, Ask, Buffer);
    if (!d.UseInt25) return false;
    return HasFat32Api(Engine) ? win9xio::Ext7305Read(d, Drive, Sector, Count, Buffer)
                               : win9xio::Int25Read(d, Drive, Sector, Count, Buffer);
}

bool GetLogicalGeometry(EngineContext& Engine, std::uint8_t Drive, TDriveGeometry& Geometry) {
    DiskServices& d = started(Engine);
    TDriveGeometry g;
    bool ok = false;
    if (d.Logical.isNT) {
        ok = NtGetGeometry(d, Drive, g);
    } else if (win9xio::CdIsCdRom(d, Drive)) {
        g.GeometryKind = gkCDROM;
        g.Removable = 1;
        g.BytesPerSector = kCdSectorBytes;
        ok = true;
    } else {
        ok = d.UseInt25 && win9xio::IoctlGetParams(d, Drive, g);
    }
    // Geometry is left untouched when no path answers.
    if (ok) Geometry = g;
    return ok;
}

void StartLogicalDiskIo(EngineContext& Engine, const EngineContext* Warn) { StartLogicalModule(DisksOf(Engine), Warn); }

void StopLogicalDiskIo(EngineContext& Engine) { StopLogicalModule(DisksOf(Engine)); }

platform::DriveType LogicalDriveType(EngineContext& Engine, std::uint8_t Drive) {
    if (Drive < 1 || Drive > 26) return platform::DriveType::Unknown;
    DiskServices& d = started(Engine);
    if (!d.Logical.isNT) return win9xio::DosDriveType(d, Drive);
    return d.RawDevices().driveType(rootOf(Drive));
}

bool GetLogicalVolumeInformation(EngineContext& Engine, std::uint8_t Drive, platform::VolumeInformation& info) {
    if (Drive < 1 || Drive > 26) return false;
    DiskServices& d = started(Engine);
    const auto answer = d.Logical.isNT ? d.RawDevices().volumeInformation(rootOf(Drive))
                                       : win9xio::DosVolumeInformation(d, Drive);
    if (!answer) return false;
    info = *answer;
    return true;
}

std::string LogicalDriveSource(EngineContext& Engine, std::uint8_t Drive) {
    const std::string name = LogicalDeviceName(Drive);
    // Unlike the other entry points, this does not start the module; it only looks up the device
    // table.
    return name.empty() ? std::string() : DisksOf(Engine).RawDevices().linuxSource(name);
}

}  // namespace tarvik
