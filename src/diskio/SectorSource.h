// The sectors of one device as the disk layer moves them: a read-only byte source that also
// reads whole sectors the way its platform path does (how it splits a request, whether and
// how a failed read asks Abort, Retry or Ignore). A device holds one for its whole life.
//
//   NtPhysicalSource  a raw disk (file, block device, slice or memory): reads of at most
//                     64 KiB straight into the caller's buffer, the NT error box
//   NtLogicalSource   a volume: chunks of at most 128 sectors and 64 KiB, no question
//   9x sources        the emulated services of PhysicalSectors and LogicalSectors
// OpenPhysicalSource and OpenLogicalSource choose by platform when a device is made; the NT
// ones open their device through the drive map, so the source is one of the map's files.
#pragma once

#include "platform/ByteSource.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik {

class EngineContext;

class SectorSource : public platform::ByteSource {
public:
    // Reads Count sectors of sectorSize() bytes from Sector into Buffer (at least that long,
    // else false without a read). A failed read asks through Ask, when given and when the
    // path asks at all. Sectors the user chose to ignore count as read and hold what the
    // failed read left; so does a failed part after Abort. Count 0 is true.
    virtual bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, EngineContext* Ask,
                             std::span<std::uint8_t> Buffer) = 0;
    // The Linux path behind the device, for showing to the user.
    virtual std::string LinuxSource() const = 0;
    // ReadSectors without Ask may be called from several threads at once.
    virtual bool ReadsFromAnyThread() const { return false; }
    // The size of the sectors the disk's partition tables count: its own logical sectors
    // (4,096 bytes on a 4Kn disk, or what an EWF image records), which a path that moves
    // smaller sectors reads as several of its own.
    virtual std::uint32_t DiskSectorBytes() const { return sectorSize(); }
};

// drive: the BIOS number named in the error box; linuxSource: what LinuxSource shows ("" the
// raw source's name).
std::shared_ptr<SectorSource> NtPhysicalSource(std::shared_ptr<platform::ByteSource> raw, std::uint8_t drive = 0x80,
                                               std::string linuxSource = {});
std::shared_ptr<SectorSource> NtLogicalSource(std::shared_ptr<platform::ByteSource> raw, std::uint32_t bytesPerSector,
                                              std::string linuxSource = {});

// The source of BIOS drive `drive` or drive letter `letter` (1 = A:) on the platform and the
// devices of the context's disk services; null with *error when it cannot be opened. A 9x
// source reads through the context, which must outlive it (as it outlives the device).
std::shared_ptr<SectorSource> OpenPhysicalSource(EngineContext& engine, std::uint8_t drive, std::string* error);
std::shared_ptr<SectorSource> OpenLogicalSource(EngineContext& engine, std::uint8_t letter, std::uint32_t bytesPerSector,
                                                std::string* error);

}  // namespace tarvik
