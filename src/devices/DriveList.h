// TDriveList: every logical drive the FAT browser can open, in the order found, owned by
// the list. A device without a partition table is one drive; a partitioned device gives a
// drive per FAT entry of sector 0, then per FAT entry along the chain of extended tables,
// then, when sector 0 holds a protective entry, per FAT partition of the GUID partition table.
#pragma once

#include "devices/CustomItems.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace tarvik {

class TDevice;
class TDeviceList;

class TDriveList {
public:
    // DriveClass makes the drives (the FAT drive class of src/fat in the program).
    // ExfatClass, when given, makes the drives of exFAT volumes (boot sectors named "EXFAT   "):
    // unpartitioned, in partitions of type 0x07 or GPT basic data, and lost ones.
    explicit TDriveList(TDriveClass DriveClass, TDriveClass ExfatClass = {});
    ~TDriveList() { Clear(); }
    TDriveList(const TDriveList&) = delete;
    TDriveList& operator=(const TDriveList&) = delete;

    void Clear();
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    TCustomDrive* Items(std::int32_t Index) const;  // null outside 0..Count-1

    // Appends the drives of one device.
    void DetectDrives(TDevice& Device);
    // One table and, recursively, the extended tables it links; a table already read in this
    // walk is not read again, so a chain that links back ends; a walk reads at most 4096.
    void ReadPartitionTable(TDevice& Device, std::uint32_t TableSector, std::uint32_t ExtendedBase);
    // The partitions of the GUID partition table (the backup copy when the primary one is
    // damaged) whose first sector is a FAT boot sector, in entry order.
    void ReadGptDrives(TDevice& Device);
    // Appends a drive found by the lost-drive search; its name gets " (lost)".
    void AddLostDrive(TDevice& Device, std::uint32_t BootSector, std::uint32_t StartSector,
                      std::uint32_t SectorCount, bool Quiet);

    // Appends a drive made elsewhere (the sector analyser's rebuilt drives).
    TCustomDrive* Add(std::unique_ptr<TCustomDrive> drive);

private:
    TCustomDrive* addDrive(TDevice& device, std::uint8_t flags, std::uint32_t bootSector,
                           std::uint32_t startSector, std::uint32_t sectorCount, bool exfat = false);
    // Whether the sector at start is an exFAT boot sector and exFAT drives are made.
    bool holdsExfat(TDevice& device, std::uint32_t start);

    TDriveClass driveClass_;
    TDriveClass exfatClass_;
    std::vector<std::unique_ptr<TCustomDrive>> items_;
    std::set<std::uint32_t> tablesRead_;  // of the walk in progress
};

// How the drive dialog lists a drive: its name, or "NONAME" when it has none, then "   on "
// and the name of its device without the size.
std::string DriveDisplayName(const TCustomDrive& drive, const TDeviceList& devices);

}  // namespace tarvik
