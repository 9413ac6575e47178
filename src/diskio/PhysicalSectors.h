// Sectors of whole physical drives by BIOS drive number, and their geometry.
//
// Drive numbers: 0x00, 0x01 the floppy drives A: and B:; 0x80 + n hard disk n. A sector is
// 512 bytes on every read path. Two platform paths:
//   NT (Linux): "\\.\PhysicalDriveN" or "\\.\A:" through the context's raw devices, one
//     handle kept open for the last drive read, reads of at most 64 KiB through one transfer
//     buffer;
//   9x: INT13EXT.VXD request 2, one 512-byte sector per request; geometry by VWIN32 INT 13h
//     function 08h (drives below 0x80) or INT13EXT.VXD request 4 (0x80 and above).
// Engine is the context whose disk services (DiskServices.h) hold the module's state: one
// transfer buffer and one cached handle per context, so not reentrant within one context.
// A failed read asks Abort, Retry or Ignore through the context given as Ask.
#pragma once

#include "diskio/DriveGeometry.h"

#include <cstdint>
#include <span>
#include <string>

namespace tarvik {

class EngineContext;

inline constexpr std::uint32_t kPhysicalSectorBytes = 512;
inline constexpr std::size_t kTransferBufferBytes = 65536;

// Reads Count sectors from Lba into Buffer (at least Count x 512 bytes, else false without a
// read). True when all are there; sectors the user chose to ignore count as read. Count 0
// is true and leaves Buffer untouched. A failed read asks through Ask when it is given.
bool ReadPhysicalSectors(EngineContext& Engine, std::uint8_t Drive, std::uint32_t Lba, std::uint16_t Count,
                         EngineContext* Ask, std::span<std::uint8_t> Buffer);

// True when the drive exists and Geometry was filled; on false Geometry is unchanged.
bool GetPhysicalGeometry(EngineContext& Engine, std::uint8_t Drive, TDriveGeometry& Geometry);

// Start-up (once, before use) and shutdown of the module. On the 9x platform start-up loads
// INT13EXT.VXD and warns through Warn when that fails. A read or a query starts the module by
// itself when nobody did (the read warning through its Ask).
void StartPhysicalDiskIo(EngineContext& Engine, const EngineContext* Warn = nullptr);
void StopPhysicalDiskIo(EngineContext& Engine);

// The Linux source behind a BIOS drive number ("/dev/sdb", an image path), "" when none.
std::string PhysicalDriveSource(EngineContext& Engine, std::uint8_t Drive);

// The system name of a drive's raw device: "\\.\PhysicalDrive1" for 0x81, "\\.\B:" for 0x01,
// "" for numbers that never open.
std::string PhysicalDeviceName(std::uint8_t Drive);

// The texts of the two Abort/Retry/Ignore boxes; the numbers are those of the whole request.
// A reason (a damaged segment of an image, naming the file) goes on a line of its own before
// the question.
std::string NtReadErrorText(std::uint32_t errorCode, std::uint8_t Drive, std::uint32_t Lba, std::uint16_t Count,
                            const std::string& reason = "");
std::string ExtendedReadErrorText(std::uint8_t Drive, std::uint32_t Lba, std::uint16_t Count);
inline constexpr const char* kNtReadErrorCaption = "NT_read error";
inline constexpr const char* kExtendedReadErrorCaption = "ExtendedRead error";

}  // namespace tarvik
