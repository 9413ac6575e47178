#include "devices/DriveList.h"

#include "devices/Device.h"
#include "devices/DeviceList.h"
#include "platform/PartitionLayout.h"
#include "platform/VolumeProbe.h"
#include "util/GptTable.h"
#include "util/PartitionTable.h"
#include "ports/EngineContext.h"
#include "util/ExfatBootTest.h"

#include <algorithm>
#include <vector>

namespace tarvik {

namespace {

constexpr std::size_t kSmallestSector = 512;
// Far more extended tables than any disk holds; a longer chain is corrupt or hostile and
// would otherwise recurse as deep as it is long.
constexpr std::size_t kMostTablesPerWalk = 4096;

std::vector<std::uint8_t> sectorBuffer(const TDevice& device) {
    return std::vector<std::uint8_t>(std::max<std::size_t>(device.BytesPerSector, kSmallestSector));
}

std::uint32_t sectorBytesOf(const TDevice& device) {
    return std::max<std::uint32_t>(device.BytesPerSector, kSmallestSector);
}

// Device sectors per sector that the disk's partition tables count: 8 on a 4Kn disk read
// through the physical path's 512-byte sectors, 1 elsewhere.
std::uint32_t tableScale(const TDevice& device) {
    const std::uint32_t own = sectorBytesOf(device);
    const std::uint32_t disk = device.Source() ? device.Source()->DiskSectorBytes() : own;
    return disk > own && disk % own == 0 ? disk / own : 1;
}

bool hasProtectiveEntry(std::span<const std::uint8_t> sector0) {
    const auto entries = DecodePartitionTable(ByteView(sector0));
    return std::any_of(entries.begin(), entries.end(),
                       [](const PartitionEntry& e) { return e.type == platform::kGptPartitionType; });
}

// Whether the partition's first sector is a FAT boot sector: GPT types do not tell FAT
// from NTFS or exFAT (all are "basic data"), and Linux tools give FAT the Linux type too.
bool holdsFat(TDevice& device, std::uint32_t start) {
    auto sector = sectorBuffer(device);
    if (!device.ReadSectors(start, 1, false, sector)) return false;
    const auto info = platform::probeBootSector(sector);
    return info && info->fileSystem.rfind("FAT", 0) == 0;
}

}  // namespace

TDriveList::TDriveList(TDriveClass DriveClass, TDriveClass ExfatClass)
    : driveClass_(std::move(DriveClass)), exfatClass_(std::move(ExfatClass)) {}

bool TDriveList::holdsExfat(TDevice& device, std::uint32_t start) {
    if (!exfatClass_) return false;
    auto sector = sectorBuffer(device);
    if (device.ReadSectors(start, 1, false, sector) && IsExfatBootSector(sector)) return true;
    // The main boot sector gone, the backup twelve volume sectors on still says exFAT (the
    // drive opens from the backup region).
    const std::uint32_t deviceBytes = static_cast<std::uint32_t>(sector.size());
    for (std::uint32_t shift = kExfatSmallestSectorShift; shift <= kExfatLargestSectorShift; ++shift) {
        if ((1u << shift) < deviceBytes) continue;
        const std::uint64_t at = start + std::uint64_t(kExfatBackupBootSectors) * ((1u << shift) / deviceBytes);
        if (at <= UINT32_MAX && device.ReadSectors(static_cast<std::uint32_t>(at), 1, false, sector) &&
            IsExfatBackupBootSector(sector, shift))
            return true;
    }
    return false;
}

void TDriveList::Clear() { items_.clear(); }

TCustomDrive* TDriveList::Items(std::int32_t Index) const {
    if (Index < 0 || Index >= Count()) return nullptr;
    return items_[static_cast<std::size_t>(Index)].get();
}

TCustomDrive* TDriveList::Add(std::unique_ptr<TCustomDrive> drive) {
    items_.push_back(std::move(drive));
    return items_.back().get();
}

TCustomDrive* TDriveList::addDrive(TDevice& device, std::uint8_t flags, std::uint32_t bootSector,
                                   std::uint32_t startSector, std::uint32_t sectorCount, bool exfat) {
    const TDriveClass& make = exfat ? exfatClass_ : driveClass_;
    if (!make) return nullptr;
    auto drive = make();
    drive->DriveFlags = flags;
    drive->Device = &device;
    drive->BootSector = bootSector;
    drive->StartSector = startSector;
    drive->SectorCount = sectorCount;
    return Add(std::move(drive));
}

void TDriveList::DetectDrives(TDevice& Device) {
    Device.Context().Log("detect drives on device " + Device.Name + "...", 1);
    auto sector = sectorBuffer(Device);
    // A removable medium and nothing else (Flags exactly 1) may be empty: no question then.
    const bool showErrors = Device.Flags != 1;
    if (!Device.ReadSectors(0, 1, showErrors, sector)) return;
    if (Device.Partitioned & 1) {
        tablesRead_.clear();
        ReadPartitionTable(Device, 0, 0);
        tablesRead_.clear();
        if (hasProtectiveEntry(sector)) ReadGptDrives(Device);
        return;
    }
    const bool exfat = holdsExfat(Device, 0);
    if (TCustomDrive* drive = addDrive(Device, 0, 0, 0, Device.TotalSectors, exfat)) drive->Open(false);
}

// An MBR does not say how large the sectors it counts are. Its numbers count the disk's own
// logical sectors where the disk says (a 4Kn disk, a loop device with --sector-size, an EWF
// image), and 512-byte ones on a disk image file, as mmls does unless told otherwise with -b
// (and fdisk and losetup without --sector-size): an image file of a disk partitioned with
// 4,096-byte sectors lists its partitions at an eighth of their places, where the lost-drive
// search still finds each FAT volume at its true start. Drives count the device's sectors;
// what the volume's own boot sector declares (512 to 4,096 bytes) is the drive's business: it
// maps its sectors onto the device's (TFATdrive::SectorScale).
void TDriveList::ReadPartitionTable(TDevice& Device, std::uint32_t TableSector, std::uint32_t ExtendedBase) {
    if (tablesRead_.size() >= kMostTablesPerWalk) {
        Device.Context().Log("more than " + std::to_string(kMostTablesPerWalk) + " partition tables; the rest are not read", 3);
        return;
    }
    if (!tablesRead_.insert(TableSector).second) {
        Device.Context().Log("partition table at sector " + std::to_string(TableSector) + " is linked twice; not read again", 3);
        return;
    }
    auto sector = sectorBuffer(Device);
    if (!Device.ReadSectors(TableSector, 1, false, sector)) return;
    const auto entries = DecodePartitionTable(ByteView(sector));
    const std::uint32_t scale = tableScale(Device);
    for (const PartitionEntry& e : entries) {
        // Relative to the table that holds the entry; wraps in 32 bits as sector numbers do.
        const std::uint32_t start = TableSector + e.start * scale;
        // Type 0x07 is NTFS and exFAT alike: the boot sector's name tells them apart.
        const bool exfat = (e.type == kExfatPartitionType || IsFatPartitionType(e.type)) && holdsExfat(Device, start);
        if (!exfat && !IsFatPartitionType(e.type)) continue;
        if (TCustomDrive* drive = addDrive(Device, 0, start, start, e.sectors * scale, exfat)) drive->Open(false);
    }
    for (const PartitionEntry& e : entries) {
        if (!IsExtendedPartitionType(e.type)) continue;
        // Links to further tables are relative to the outermost extended partition.
        if (ExtendedBase == 0)
            ReadPartitionTable(Device, e.start * scale, e.start * scale);
        else
            ReadPartitionTable(Device, ExtendedBase + e.start * scale, ExtendedBase);
    }
}

void TDriveList::ReadGptDrives(TDevice& Device) {
    // The GPT counts the disk's sectors; reads and drives count the device's.
    const std::uint64_t scale = tableScale(Device);
    const std::uint32_t sectorBytes = sectorBytesOf(Device);
    const auto read = [&](std::uint64_t lba, std::span<std::uint8_t> out) {
        const std::uint64_t count = out.size() / sectorBytes;
        if (lba * scale > UINT32_MAX || count > UINT16_MAX) return false;
        return Device.ReadSectors(static_cast<std::uint32_t>(lba * scale), static_cast<std::uint16_t>(count), false, out);
    };
    const auto gpt = ReadGpt(read, Device.TotalSectors / scale, sectorBytes * static_cast<std::uint32_t>(scale));
    if (!gpt) {
        Device.Context().Log("no intact GUID partition table behind the protective entry", 2);
        return;
    }
    if (gpt->fromBackup) Device.Context().Log("the primary GUID partition table is damaged; read the backup copy", 2);
    const std::size_t mbrDrives = items_.size();
    for (const GptPartition& p : gpt->partitions) {
        // Sector numbers of a drive are 32-bit: a partition beyond 2 TiB cannot be one.
        if (p.firstLba * scale > UINT32_MAX || p.sectorCount() * scale > UINT32_MAX) continue;
        const auto start = static_cast<std::uint32_t>(p.firstLba * scale);
        // A hybrid MBR names some GPT partitions as well: those drives are in the list already.
        const bool listed = std::any_of(items_.begin(), items_.begin() + static_cast<std::ptrdiff_t>(mbrDrives),
                                        [&](const auto& d) { return d->Device == &Device && d->StartSector == start; });
        if (listed) continue;
        const bool exfat = holdsExfat(Device, start);
        if (!exfat && !holdsFat(Device, start)) continue;
        const auto count = static_cast<std::uint32_t>(p.sectorCount() * scale);
        if (TCustomDrive* drive = addDrive(Device, 0, start, start, count, exfat)) drive->Open(false);
    }
}

void TDriveList::AddLostDrive(TDevice& Device, std::uint32_t BootSector, std::uint32_t StartSector,
                              std::uint32_t SectorCount, bool Quiet) {
    TCustomDrive* drive = addDrive(Device, kDriveLost, BootSector, StartSector, SectorCount,
                                   holdsExfat(Device, BootSector));
    if (!drive) return;
    drive->Open(Quiet);
    drive->Name += " (lost)";
}

std::string DriveDisplayName(const TCustomDrive& drive, const TDeviceList& devices) {
    const std::string name = drive.Name.empty() ? std::string("NONAME") : drive.Name;
    return name + "   on " + devices.GetName(devices.IndexOf(drive.Device), false);
}

}  // namespace tarvik
