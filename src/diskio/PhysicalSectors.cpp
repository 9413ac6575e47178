// Physical sector access: the choice of the platform path, the module's state, and the NT
// path (Linux: raw devices through the drive map) with its one cached handle.
#include "diskio/PhysicalSectors.h"

#include "diskio/Helpers.h"
#include "diskio/TransferReads.h"
#include "diskio/Win9xDiskCalls.h"
#include "ports/EngineContext.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>

namespace tarvik {

namespace {

struct PhysicalState {
    bool started = false;
    bool isNT = true;
    bool useInt13 = true;
    bool useInt13Ext = true;
    platform::win9x::Handle driver = platform::win9x::kInvalidHandle;
    std::unique_ptr<platform::ByteSource> ntHandle;  // the cached raw-device handle
    std::optional<std::uint8_t> ntDrive;
    std::array<std::uint8_t, kTransferBufferBytes> transferBuffer{};
};

PhysicalState& state() {
    static PhysicalState s;
    return s;
}

void ensureStarted(const EngineContext* warn = nullptr) {
    if (!state().started) StartPhysicalDiskIo(warn);
}

bool NtOpenDrive(std::uint8_t drive) {
    PhysicalState& s = state();
    if (s.ntHandle && s.ntDrive == drive) return true;
    s.ntHandle.reset();
    const std::string name = PhysicalDeviceName(drive);
    std::string error;
    if (!name.empty()) s.ntHandle = platform::rawDevices().open(name, &error);
    s.ntDrive = drive;
    return s.ntHandle != nullptr;
}

bool NtReadSectors(std::uint8_t drive, std::uint32_t lba, std::uint16_t count, EngineContext* ask,
                   std::span<std::uint8_t> buffer) {
    if (!NtOpenDrive(drive)) return false;
    PhysicalState& s = state();
    const auto askUser = [&](const platform::ReadStatus& failure) {
        return ask->AskReadError(kNtReadErrorCaption, NtReadErrorText(static_cast<std::uint32_t>(failure.error), drive, lba,
                                                                 count, failure.reason));
    };
    // 64-bit byte positions: the last sector of the 32-bit range lies just below 2 TiB.
    return ReadThroughTransfer(*s.ntHandle, std::uint64_t(lba) * kPhysicalSectorBytes,
                               buffer.first(std::size_t(count) * kPhysicalSectorBytes), s.transferBuffer,
                               ask ? TransferErrorHandler(askUser) : TransferErrorHandler());
}

bool NtGetGeometry(std::uint8_t drive, TDriveGeometry& geometry) {
    const std::string name = PhysicalDeviceName(drive);
    if (name.empty()) return false;
    // The floppy check-verify request only wakes the drive; Linux needs none.
    const auto disk = platform::rawDevices().geometry(name);
    if (!disk) return false;
    geometry = GeometryFromDisk(*disk);
    return true;
}

}  // namespace

std::string PhysicalDeviceName(std::uint8_t Drive) {
    if (Drive >= 0x80) return R"(\\.\PhysicalDrive)" + std::to_string(Drive - 0x80);
    if (Drive == 0 || Drive == 1) return std::string(R"(\\.\)") + static_cast<char>('A' + Drive) + ":";
    return {};
}

bool ReadPhysicalSectors(std::uint8_t Drive, std::uint32_t Lba, std::uint16_t Count, EngineContext* Ask,
                         std::span<std::uint8_t> Buffer) {
    if (Count == 0) return true;
    if (Buffer.size() < std::size_t(Count) * kPhysicalSectorBytes) return false;
    ensureStarted(Ask);
    PhysicalState& s = state();
    if (s.isNT) return NtReadSectors(Drive, Lba, Count, Ask, Buffer);
    if (!s.useInt13Ext) return false;
    return win9xio::Ext13ReadSectors(s.driver, Drive, Lba, Count, Ask, Buffer);
}

bool GetPhysicalGeometry(std::uint8_t Drive, TDriveGeometry& Geometry) {
    ensureStarted();
    PhysicalState& s = state();
    TDriveGeometry g;
    bool ok = false;
    if (s.isNT)
        ok = NtGetGeometry(Drive, g);
    else if (Drive < 0x80)
        ok = s.useInt13 && win9xio::Int13GetParams(Drive, g);
    else
        ok = s.useInt13Ext && win9xio::Ext13GetParams(s.driver, Drive, g);
    if (ok) Geometry = g;
    return ok;
}

void StartPhysicalDiskIo(const EngineContext* Warn) {
    PhysicalState& s = state();
    if (s.started) StopPhysicalDiskIo();
    s.started = true;
    s.isNT = IsWindowsNT();
    s.useInt13 = true;
    s.useInt13Ext = true;
    if (!s.isNT) {
        s.driver = platform::win9x::win9xMachine().createFile(R"(\\.\INT13EXT.VXD)");
        if (s.driver == platform::win9x::kInvalidHandle && Warn) Warn->WarnUser("Error", "Error loading \"INT13EXT.VXD\"");
    }
}

void StopPhysicalDiskIo() {
    PhysicalState& s = state();
    s.ntHandle.reset();
    s.ntDrive.reset();
    if (s.driver != platform::win9x::kInvalidHandle) {
        auto& machine = platform::win9x::win9xMachine();
        machine.closeHandle(s.driver);
        machine.deleteFile(R"(\\.\INT13EXT)");
        s.driver = platform::win9x::kInvalidHandle;
    }
    s.started = false;
}

void SetUseInt13(bool value) {
    ensureStarted();
    state().useInt13 = value;
}

void SetUseInt13Ext(bool value) {
    ensureStarted();
    state().useInt13Ext = value;
}

std::string PhysicalDriveSource(std::uint8_t Drive) {
    const std::string name = PhysicalDeviceName(Drive);
    return name.empty() ? std::string() : platform::rawDevices().linuxSource(name);
}

}  // namespace tarvik
