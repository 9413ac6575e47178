// Physical sector access: the choice of the platform path, the module's state, and the NT
// path (Linux: raw devices through the drive map) with its one cached handle, all kept in
// the disk services of the context a call is given.
#include "diskio/PhysicalSectors.h"

#include "diskio/DiskServices.h"
#include "diskio/TransferReads.h"
#include "diskio/Win9xDiskCalls.h"
#include "ports/EngineContext.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace tarvik {

namespace {

// Keeps one handle per context: a call for the drive already open reuses it, any other drive
// closes it first. ntDrive is recorded even when the open fails, yet the null handle makes the
// next call try again. Drives 0x02 to 0x7F have no device name and never open; the open's error
// text is dropped.
bool NtOpenDrive(DiskServices& d, std::uint8_t drive) {
    PhysicalModuleState& s = d.Physical;
    if (s.ntHandle && s.ntDrive == drive) return true;
    s.ntHandle.reset();
    const std::string name = PhysicalDeviceName(drive);
    std::string error;
    if (!name.empty()) s.ntHandle = d.RawDevices().open(name, &error);
    s.ntDrive = drive;
    return s.ntHandle != nullptr;
}

bool NtReadSectors(DiskServices& d, std::uint8_t drive, std::uint32_t lba, std::uint16_t count, EngineContext* ask,
                   std::span<std::uint8_t> buffer) {
    if (!NtOpenDrive(d, drive)) return false;
    PhysicalModuleState& s = d.Physical;
    const auto askUser = [&](const platform::ReadStatus& failure) {
        return ask->AskReadError(kNtReadErrorCaption, NtReadErrorText(static_cast<std::uint32_t>(failure.error), drive, lba,
                                                                 count, failure.reason));
    };
    // 64-bit byte positions: the last sector of the 32-bit range lies just below 2 TiB.
    return ReadThroughTransfer(*s.ntHandle, std::uint64_t(lba) * kPhysicalSectorBytes,
                               buffer.first(std::size_t(count) * kPhysicalSectorBytes), s.transferBuffer,
                               ask ? TransferErrorHandler(askUser) : TransferErrorHandler());
}

bool NtGetGeometry(DiskServices& d, std::uint8_t drive, TDriveGeometry& geometry) {
    const std::string name = PhysicalDeviceName(drive);
    if (name.empty()) return false;
    // The floppy check-verify request only wakes the drive; Linux needs none.
    const auto disk = d.RawDevices().geometry(name);
    if (!disk) return false;
    geometry = GeometryFromDisk(*disk);
    return true;
}

// A second start stops the module first, releasing the NT handle and the driver. started is set
// even when INT13EXT.VXD fails to load, so later reads do not try again; the warning goes only to
// a given warner.
void StartPhysicalModule(DiskServices& d, const EngineContext* warn) {
    PhysicalModuleState& s = d.Physical;
    if (s.started) StopPhysicalModule(d);
    s.started = true;
    s.isNT = d.Family == platform::PlatformFamily::WindowsNT;
    if (!s.isNT) {
        s.driver = d.Machine().createFile(R"(\\.\INT13EXT.VXD)");
        if (s.driver == platform::win9x::kInvalidHandle && warn)
            warn->WarnUser("Error", "Error loading \"INT13EXT.VXD\"");
    }
}

// Reads pass their Ask as the warner and geometry queries pass none, so a failed load during a
// query stays silent.
void ensureStarted(DiskServices& d, const EngineContext* warn = nullptr) {
    if (!d.Physical.started) StartPhysicalModule(d, warn);
}

}  // namespace

// Works on a module never started: the resets are no-ops and the driver step runs only for a
// loaded driver, whose name is deleted from the machine after its handle closes.
void StopPhysicalModule(DiskServices& d) {
    PhysicalModuleState& s = d.Physical;
    s.ntHandle.reset();
    s.ntDrive.reset();
    if (s.driver != platform::win9x::kInvalidHandle) {
        auto& machine = d.Machine();
        machine.closeHandle(s.driver);
        machine.deleteFile(R"(\\.\INT13EXT)");
        s.driver = platform::win9x::kInvalidHandle;
    }
    s.started = false;
}

// 0x81 gives "\\.\PhysicalDrive1", 0x00 gives "\\.\A:", and 0x02 to 0x7F give "", which the
// callers here treat as no drive.
std::string PhysicalDeviceName(std::uint8_t Drive) {
    if (Drive >= 0x80) return R"(\\.\PhysicalDrive)" + std::to_string(Drive - 0x80);
    if (Drive == 0 || Drive == 1) return std::string(R"(\\.\)") + static_cast<char>('A' + Drive) + ":";
    return {};
}

bool ReadPhysicalSectors(EngineContext& Engine, std::uint8_t Drive, std::uint32_t Lba, std::uint16_t Count,
                         EngineContext* Ask, std::span<std::uint8_t> Buffer) {
    // Count 0 returns before the size check and before start-up, so an empty buffer is accepted
    // for it.
    if (Count == 0) return true;
    if (Buffer.size() < std::size_t(Count) * kPhysicalSectorBytes) return false;
    DiskServices& d = DisksOf(Engine);
    ensureStarted(d, Ask);
    if (d.Physical.isNT) return NtReadSectors(d, Drive, Lba, Count, Ask, Buffer);
    // With the UseInt13Ext switch off every 9x read fails at once, without asking.
    if (!d.UseInt13Ext) return false;
    return win9xio::Ext13ReadSectors(d.Machine(), d.Physical.driver, Drive, Lba, Count, Ask, Buffer);
}

bool GetPhysicalGeometry(EngineContext& Engine, std::uint8_t Drive, TDriveGeometry& Geometry) {
    DiskServices& d = DisksOf(Engine);
    ensureStarted(d);
    // Filled into a local, so Geometry changes only on success. On 9x, drives below 0x80 need
    // UseInt13, the rest UseInt13Ext.
    TDriveGeometry g;
    bool ok = false;
    if (d.Physical.isNT)
        ok = NtGetGeometry(d, Drive, g);
    else if (Drive < 0x80)
        ok = d.UseInt13 && win9xio::Int13GetParams(d.Machine(), Drive, g);
    else
        ok = d.UseInt13Ext && win9xio::Ext13GetParams(d.Machine(), d.Physical.driver, Drive, g);
    if (ok) Geometry = g;
    return ok;
}

void StartPhysicalDiskIo(EngineContext& Engine, const EngineContext* Warn) {
    StartPhysicalModule(DisksOf(Engine), Warn);
}

void StopPhysicalDiskIo(EngineContext& Engine) { StopPhysicalModule(DisksOf(Engine)); }

std::string PhysicalDriveSource(EngineContext& Engine, std::uint8_t Drive) {
    const std::string name = PhysicalDeviceName(Drive);
    // Names that never open give "" without asking the raw devices.
    return name.empty() ? std::string() : DisksOf(Engine).RawDevices().linuxSource(name);
}

}  // namespace tarvik
