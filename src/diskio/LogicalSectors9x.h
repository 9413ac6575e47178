// The 9x paths of logical sector access: INT 25h and INT 21h 7305h through VWIN32, the DOS
// generic IOCTL for the geometry, and the INT2F.VXD CD-ROM driver, on the machine and with the
// service handles of one set of disk services. Internal to src/diskio.
#pragma once

#include "diskio/DriveGeometry.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace tarvik {
class DiskServices;
class EngineContext;
}

namespace tarvik::win9xio {

// Opens VWIN32 and loads INT2F.VXD (warning through the prompt port on failure); closes both.
void OpenLogicalServices(DiskServices& disks, const EngineContext* warn);
void CloseLogicalServices(DiskServices& disks);

bool CdIsCdRom(DiskServices& disks, std::uint8_t drive);
bool CdReadSectors(DiskServices& disks, std::uint8_t drive, std::uint32_t sector, std::uint16_t count,
                   EngineContext* ask, std::span<std::uint8_t> buffer);
bool Int25Read(DiskServices& disks, std::uint8_t drive, std::uint32_t sector, std::uint16_t count,
               std::span<std::uint8_t> buffer);
bool Ext7305Read(DiskServices& disks, std::uint8_t drive, std::uint32_t sector, std::uint16_t count,
                 std::span<std::uint8_t> buffer);
bool IoctlGetParams(DiskServices& disks, std::uint8_t drive, TDriveGeometry& geometry);

platform::DriveType DosDriveType(DiskServices& disks, std::uint8_t drive);
std::optional<platform::VolumeInformation> DosVolumeInformation(DiskServices& disks, std::uint8_t drive);

// The 10-byte packets: DISKIO (INT 25h, 7305h) and the INT2F.VXD read request.
std::array<std::uint8_t, 10> DiskIoPacket(std::uint32_t sector, std::uint16_t count, std::uint32_t bufferAddress);
std::array<std::uint8_t, 10> CdReadPacket(std::uint8_t driveFromA0, std::uint32_t sector, std::uint32_t bufferAddress);

}  // namespace tarvik::win9xio
