// What the properties dialog shows of exFAT items: the values of their entry set (times with
// their 10 ms parts and UTC offsets, the stream's flags and valid length), and a file's bytes
// for the viewer.
#include "exfat/ExfatDrive.h"
#include "exfat/ExfatFileBytes.h"
#include "exfat/ExfatItems.h"
#include "fat/FatMode.h"

#include <cstdio>
#include <limits>

namespace tarvik {

namespace {

// "0x0021 (read-only, archive)"
std::string attributesText(std::uint16_t a) {
    // Bits are tested in table order, so the names come out in that order, and a bit the table
    // lacks (0x08, or anything above 0x20) shows only in the hex; for example 0x0021 gives "0x0021
    // (read-only, archive)".
    static constexpr struct {
        std::uint16_t bit;
        const char* name;
    } kNames[] = {{0x01, "read-only"}, {0x02, "hidden"}, {0x04, "system"}, {0x10, "folder"}, {0x20, "archive"}};
    std::string names;
    for (const auto& n : kNames)
        if (a & n.bit) names += (names.empty() ? "" : ", ") + std::string(n.name);
    char hex[16];
    // At least four hex digits are printed, and a value with none of the named bits set is
    // returned as the bare hex, such as "0x0000".
    std::snprintf(hex, sizeof hex, "0x%04X", unsigned(a));
    return names.empty() ? hex : std::string(hex) + " (" + names + ")";
}

std::string timeText(const exfat::ExfatTime& t) {
    const std::string text = t.text();
    // text() returns "" when the month or day is out of range, so an unset or broken stamp reads
    // as "none" rather than a blank.
    return text.empty() ? "none" : text;
}

// The facts both kinds of item show, after the editable values.
void addEntryFacts(ItemProperties& p, const ExfatEntryFields& f, bool file) {
    p.Details.emplace_back("Attributes:", attributesText(f.Attributes));
    p.Details.emplace_back("Created:", timeText(f.Created));
    p.Details.emplace_back("Modified:", timeText(f.Modified));
    p.Details.emplace_back("Accessed:", timeText(f.Accessed));
    // Only files show the valid data length; folders pass false here.
    if (file) p.Details.emplace_back("Valid data length:", std::to_string(f.ValidDataLength));
    p.Details.emplace_back("Clusters:", f.NoFatChain ? "contiguous (no FAT chain)" : "as the FAT chains them");
    char at[48];
    // The position is printed twice, in decimal and in hex, so it can be matched against either
    // kind of offset in a disk viewer.
    std::snprintf(at, sizeof at, "byte %llu (0x%llX)", static_cast<unsigned long long>(f.EntryPosition),
                  static_cast<unsigned long long>(f.EntryPosition));
    p.Details.emplace_back("Entry set:", std::string(at) + (f.ChecksumOk ? "" : ", checksum wrong"));
}

}  // namespace

// Consecutive is checked before free clusters, and any mode that is neither follows the stream's
// own FAT flag.
TExfatDrive::ReadWay TExfatDrive::ReadWayOf(TFatMode FatMode) {
    if (FatMode.IsConsecutive()) return ReadWay::Consecutive;
    if (FatMode.IsFreeClusters()) return ReadWay::FreeClustersOnly;
    return ReadWay::AsStreamSays;
}

std::uint8_t TExfatFile::RecoverableShare(TExfatDrive::ReadWay Way) const {
    TExfatDrive* drive = ExDrive();
    const std::uint64_t perCluster = drive ? drive->Layout.bytesPerCluster() : 0;
    // An empty file needs no clusters and so counts as wholly recoverable, even when there is no
    // drive to ask.
    if (DataLength == 0) return 100;
    // No drive, or a cluster size of zero, gives 0; this also keeps the division below from
    // dividing by zero.
    if (perCluster == 0) return 0;
    // Rounds up: a DataLength of 5000 with 4096-byte clusters needs 2 clusters.
    const std::uint64_t needed = (DataLength + perCluster - 1) / perCluster;
    std::uint64_t free = 0;
    // Counts the free clusters along the runs Way produces; the count is capped at needed, so 1
    // free cluster of the 2 needed gives 50.
    for (const auto& run : drive->RouteOf(Place(Way)).runs)
        for (std::uint32_t i = 0; i < run.count; ++i)
            if (!drive->ClusterInUse(run.first + i)) ++free;
    return static_cast<std::uint8_t>(std::min<std::uint64_t>(free, needed) * 100 / needed);
}

std::optional<ItemProperties> TExfatFile::Properties() {
    ItemProperties p;
    p.Name = Name;
    p.Size = DataLength;
    p.SizeBits = 64;
    p.FirstCluster = FirstCluster;
    // The two shares are worked out only for deleted files, since a live file's clusters are
    // expected to be in use.
    if (ItemFlags & kItemDeleted) {
        p.RecoverableConsecutive = RecoverableShare(TExfatDrive::ReadWay::Consecutive);
        p.RecoverableFree = RecoverableShare(TExfatDrive::ReadWay::FreeClustersOnly);
    }
    addEntryFacts(p, *this, true);
    return p;
}

void TExfatFile::ApplyProperties(const ItemProperties& Edited, ListItem& Row) {
    SetName(Edited.Name);
    // Nothing changes when the size is left as it was; otherwise both lengths take the new value,
    // so the whole length is read as valid data.
    if (Edited.Size && *Edited.Size != DataLength) {
        // The user says how long the file is: all of it is read from the disk.
        DataLength = ValidDataLength = *Edited.Size;
        // Size is 32 bits, so it is clamped: a 5 GiB length is stored as 4294967295 while
        // DataLength keeps the full value.
        Size = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(DataLength, std::numeric_limits<std::uint32_t>::max()));
    }
    // The first cluster is taken as edited whether or not it changed, and the row is redrawn
    // afterwards.
    FirstCluster = Edited.FirstCluster;
    UpdateListItem(Row);
}

std::unique_ptr<FileBytes> TExfatFile::OpenBytes(TFatMode FatMode) {
    TExfatDrive* drive = ExDrive();
    // Returns null when there is no exFAT drive or it cannot be read, so callers must handle a
    // missing viewer stream.
    if (!drive || !drive->Readable()) return nullptr;
    return std::make_unique<ExfatFileBytes>(*drive, Place(TExfatDrive::ReadWayOf(FatMode)));
}

// Folders have no size to edit; they show only the name, the first cluster and the shared entry
// facts.
std::optional<ItemProperties> TExfatDirectory::Properties() {
    ItemProperties p;
    p.Name = Name;
    p.FirstCluster = FirstCluster;
    addEntryFacts(p, *this, false);
    return p;
}

void TExfatDirectory::ApplyProperties(const ItemProperties& Edited, ListItem& Row) {
    SetName(Edited.Name);
    FirstCluster = Edited.FirstCluster;
    UpdateListItem(Row);
}

}  // namespace tarvik
