// The disk services of one engine context: the drive map (what drive letters and BIOS drive
// numbers stand for, with the images attached to it), the platform family that the sector
// modules follow, the raw devices of the NT paths, the emulated 9x machine, the 9x access
// switches (UseINT13, UseINT13EXT, UseINT25) and the state of the physical and logical sector
// modules (started, the cached handle, the transfer buffer, the 9x service handles).
//
// The context holds them (EngineContext::Disks) and DisksOf makes them at the first use,
// over the system's devices. Two contexts never share a cached handle, a transfer buffer or
// a switch; the modules of one context are not reentrant.
#pragma once

#include "diskio/DriveGeometry.h"
#include "diskio/PhysicalSectors.h"
#include "platform/ByteSource.h"
#include "platform/Desktop.h"
#include "platform/RawDevices.h"
#include "platform/win9x/Win9xMachine.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace tarvik {

class EngineContext;

// What PhysicalSectors.cpp keeps between calls.
struct PhysicalModuleState {
    bool started = false;
    bool isNT = true;
    platform::win9x::Handle driver = platform::win9x::kInvalidHandle;  // INT13EXT.VXD
    std::unique_ptr<platform::ByteSource> ntHandle;  // the cached raw-device handle
    std::optional<std::uint8_t> ntDrive;
    std::array<std::uint8_t, kTransferBufferBytes> transferBuffer{};
};

// What LogicalSectors.cpp and its 9x paths keep between calls.
struct LogicalModuleState {
    bool started = false;
    bool isNT = true;
    platform::win9x::Handle vwin32 = platform::win9x::kInvalidHandle;
    platform::win9x::Handle int2f = platform::win9x::kInvalidHandle;
    std::unique_ptr<platform::ByteSource> ntHandle;  // the cached volume handle
    std::optional<std::uint8_t> ntDrive;
    TDriveGeometry ntGeometry;
    unsigned sectorShift = 9;
    std::array<std::uint8_t, 65536> transferBuffer{};
};

class DiskServices {
public:
    explicit DiskServices(platform::PlatformFamily family = platform::PlatformFamily::WindowsNT);
    // Unloads the 9x drivers that the modules loaded.
    ~DiskServices();
    DiskServices(const DiskServices&) = delete;
    DiskServices& operator=(const DiskServices&) = delete;

    // The disk paths of the NT family are the Linux ones; the 9x family runs on the machine.
    // The modules take it when they start.
    platform::PlatformFamily Family;
    // The options UseINT13, UseINT13EXT and UseINT25 (ApplyOptions): which 9x services the
    // modules may call. They do not touch the NT paths.
    bool UseInt13 = true;
    bool UseInt13Ext = true;
    bool UseInt25 = true;

    // The context's drive letters and BIOS drive numbers: the system's devices, scanned at the
    // first use, and the images attached to it since.
    platform::DriveMap& Map();

    // The devices behind "\\.\PhysicalDriveN" and "\\.\X:": those of the drive map,
    // unless a front end or a test gives its own (not owned; null gives the map's back).
    platform::RawDevices& RawDevices();
    void UseRawDevices(platform::RawDevices* devices) { devices_ = devices; }
    // The 9x service layer: one built from the drive map at its first use, unless a test
    // gives its own (not owned; null gives the built one back).
    platform::win9x::Win9xMachine& Machine();
    void UseMachine(platform::win9x::Win9xMachine* machine) { machine_ = machine; }

    PhysicalModuleState Physical;
    LogicalModuleState Logical;

private:
    std::once_flag mapScanned_;
    platform::DriveMap map_;
    platform::DriveMapDevices mapDevices_{&map_};
    platform::RawDevices* devices_ = nullptr;
    std::once_flag machineBuilt_;
    std::unique_ptr<platform::win9x::Win9xMachine> systemMachine_;
    platform::win9x::Win9xMachine* machine_ = nullptr;
};

// The disk services of a context, made over the system's devices at the first call.
DiskServices& DisksOf(EngineContext& Engine);

// The modules' shutdown on one set of services (StopPhysicalDiskIo, StopLogicalDiskIo).
void StopPhysicalModule(DiskServices& Disks);
void StopLogicalModule(DiskServices& Disks);

}  // namespace tarvik
