// TDevice: one readable device, a physical drive by BIOS drive number or a drive letter, and
// the one place every sector of the FAT half is read through. The device holds the source
// its sectors come from (SectorSource.h), chosen for its platform path when it is made, and
// keeps it open for its whole life. Reads may be served by a read-ahead cache (ReadCache.h)
// that the device shares with the other devices of its list. The device carries the engine
// context of its list (EngineContext.h): a failed read asks through it, and the drives on
// the device log and show their messages through it.
#pragma once

#include "devices/LostDriveSearch.h"
#include "devices/ReadCache.h"
#include "diskio/SectorSource.h"
#include "ports/EngineContext.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik {

class Progress;

enum TDeviceKind : std::uint8_t {
    dkUnknown = 0, dkFloppy = 1, dkRemovable = 2, dkFixed = 3, dkRemote = 4, dkCDROM = 5, dkRAMDisk = 6
};
enum TDeviceAccess : std::uint8_t { daPhysical = 0, daLogical = 1 };

// The largest read-ahead in bytes: one cache line.
inline constexpr std::uint32_t kCacheLineBytes = 2 * 1024 * 1024;

class TDevice {
public:
    // A device over a source: a SectorSource as it is, any other byte source through the NT
    // physical path. Access, sizes and kind are the caller's to fill (see DeviceOverSource).
    TDevice(EngineContext& engine, std::shared_ptr<platform::ByteSource> source,
            std::shared_ptr<TReadCache> cache = nullptr);
    // Empties every cache line this device owns.
    virtual ~TDevice();
    TDevice(const TDevice&) = delete;
    TDevice& operator=(const TDevice&) = delete;

    bool CacheActive = false;        // reads may use the cache
    std::string Name;                // display name with size, set by the device list
    TDeviceAccess Access = daPhysical;  // a value beyond daLogical reads nothing
    TDeviceKind Kind = dkUnknown;
    std::uint16_t Flags = 0;         // bit 0: removable medium
    std::uint32_t TotalSectors = 0;
    std::uint16_t BytesPerSector = 0;
    std::uint16_t Partitioned = 0;   // bit 0: carries a partition table
    std::uint8_t DriveNumber = 0;    // BIOS number (physical) or letter index, 1 = A: (logical)
    std::uint32_t ReadAhead = 0;     // sectors per line fill; 0 = never cached
    // The cache this device's reads may use; never null in a device that reads.
    std::shared_ptr<TReadCache> Cache;

    // Reads Count sectors from Sector into Buffer (Count x BytesPerSector bytes; a shorter
    // Buffer gives false without a read). ShowErrors lets a failed physical read ask the user.
    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowErrors, std::span<std::uint8_t> Buffer);
    void SetCacheActive(bool Value) { CacheActive = Value; }
    // Reads Count sectors from the source itself, past the cache and without asking about a
    // failure. Workers of a long pass may call it at once when ReadsFromAnyThread().
    bool ReadStraight(std::uint32_t Sector, std::uint16_t Count, std::span<std::uint8_t> Buffer) const {
        return source_ && source_->ReadSectors(Sector, Count, nullptr, Buffer);
    }
    bool ReadsFromAnyThread() const { return source_ && source_->ReadsFromAnyThread(); }
    // Sets ReadAhead: ten times the sectors read one by one in 100 ms, at most one line.
    void MeasureReadAhead();
    // The lost-drive search over FirstSector..LastSector, both included, cut to the device
    // (LostDriveSearch.h): what it finds is appended to Drives. A range whose first sector
    // lies above its last covers nothing.
    TLostDriveSearchResult FindLostDrives(std::uint32_t FirstSector, std::uint32_t LastSector, TDriveList& Drives,
                                          TLostDriveAnalyser& Analyser, Progress& Progress);

    // The platform read of this device's path, without the cache (the cache fills its lines
    // with it).
    bool ReadDirect(std::uint32_t Sector, std::uint16_t Count, bool ShowErrors, std::span<std::uint8_t> Buffer);

    // The Linux path behind the device, for showing to the user.
    std::string LinuxSource() const;

    SectorSource* Source() const { return source_.get(); }
    // Another source in place of the one given at the start (a test's wrapper).
    void SetSource(std::shared_ptr<SectorSource> source) { source_ = std::move(source); }
    EngineContext& Context() const { return engine_; }

private:
    EngineContext& engine_;
    std::shared_ptr<SectorSource> source_;
};

// A whole disk (partitioned: the physical path, BIOS number 0x80) or one volume (the logical
// path) over a byte source of 512-byte sectors: the source's size in sectors, fixed, not
// measured. Tests and fuzz targets make their drives' devices with it.
std::unique_ptr<TDevice> DeviceOverSource(EngineContext& engine, std::shared_ptr<platform::ByteSource> source,
                                          bool partitioned,
                                          std::shared_ptr<TReadCache> cache = nullptr);

}  // namespace tarvik
