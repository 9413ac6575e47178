// Sectors of a drive letter (a volume; sector 0 is the volume's first sector) and its geometry.
//
// Drive: 1 = A:, 2 = B:, ... 26 = Z:. Platform paths:
//   NT (Linux): "\\.\X:" through the context's raw devices, one handle kept open for the
//     last letter read, chunks of at most 128 sectors and 64 KiB; no questions to the user;
//   9x: INT 21h function 7305h (systems with the FAT32 services) or INT 25h through VWIN32,
//     the whole request in one call; CD-ROM drives through INT2F.VXD, one 2,048-byte sector
//     per request, with the Abort/Retry/Ignore question; geometry by INT 21h 440Dh, 0860h.
// Engine is the context whose disk services (DiskServices.h) hold the module's state: one
// transfer buffer and one cached handle per context, so not reentrant within one context.
#pragma once

#include "diskio/DriveGeometry.h"

#include <cstdint>
#include <span>
#include <string>

namespace tarvik {

class EngineContext;

inline constexpr std::uint32_t kCdSectorBytes = 2048;

// Reads Count sectors of the volume's sector size from Sector into Buffer. True when all are
// there; Count 0 is true. A Buffer shorter than the request gives false without a read. A
// failed CD-ROM read asks through Ask when it is given.
bool ReadLogicalSectors(EngineContext& Engine, std::uint8_t Drive, std::uint32_t Sector, std::uint16_t Count,
                        EngineContext* Ask, std::span<std::uint8_t> Buffer);

// True when the letter answers and Geometry was filled; on false Geometry is unchanged.
bool GetLogicalGeometry(EngineContext& Engine, std::uint8_t Drive, TDriveGeometry& Geometry);

// Start-up warns through Warn (9x: a service that does not load); a read or a query starts
// the module by itself when nobody did.
void StartLogicalDiskIo(EngineContext& Engine, const EngineContext* Warn = nullptr);
void StopLogicalDiskIo(EngineContext& Engine);

// Whether the context's 9x system offers INT 21h function 7305h, from its version record.
bool HasFat32Api(EngineContext& Engine);

// The drive type and volume information of a letter, for the device scan.
platform::DriveType LogicalDriveType(EngineContext& Engine, std::uint8_t Drive);
bool GetLogicalVolumeInformation(EngineContext& Engine, std::uint8_t Drive, platform::VolumeInformation& info);

// The Linux source behind a drive letter index, "" when none.
std::string LogicalDriveSource(EngineContext& Engine, std::uint8_t Drive);

// "\\.\C:" for 3; "" outside 1..26.
std::string LogicalDeviceName(std::uint8_t Drive);

std::string CdReadErrorCaption(std::uint32_t errorCode);
std::string CdReadErrorText(std::uint8_t Drive, std::uint32_t Sector, std::uint16_t Count);

}  // namespace tarvik
