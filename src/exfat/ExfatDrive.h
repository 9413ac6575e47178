// TExfatDrive: an exFAT volume of a device, beside the FAT drive. Open reads the boot region
// (the backup when the main one fails its checksum), then the root directory with the
// allocation bitmap, the up-case table, the label and the GUID. Files and folders are read by
// cluster runs: one run for a stream that says "no FAT chain" and for every deleted one, whose
// FAT entries mean nothing any more; the FAT chain otherwise, cut at its length, its end, a
// bad link or a loop.
#pragma once

#include "devices/CustomItems.h"
#include "exfat/EntrySets.h"
#include "exfat/ExfatBoot.h"
#include "exfat/UpcaseTable.h"
#include "fat/FatDrive.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tarvik {

class TExfatFile;
class TExfatDirectory;

namespace exfat {

// Consecutive clusters.
struct ClusterRun {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

// The clusters of one stream in reading order, and why they hold less than its length ("" when
// they hold it all).
struct StreamRoute {
    std::vector<ClusterRun> runs;
    std::uint64_t clusters() const;
    std::string cut;
};

// Where the bytes of a stream read along a route lie on the volume, for messages.
class RoutePlaces {
public:
    RoutePlaces(const StreamRoute& Route, const ExfatLayout& Layout);
    // The volume byte that holds byte Offset of the stream (0 past the route's clusters).
    std::uint64_t volumeByte(std::uint64_t Offset) const;

private:
    const StreamRoute& route_;
    const ExfatLayout& layout_;
    std::vector<std::uint64_t> starts_;  // the stream offset of each run's first byte
};

// Where a stream's bytes are and how to read them.
struct StreamPlace {
    std::uint32_t firstCluster = 0;
    std::uint64_t dataLength = 0;
    std::uint64_t validDataLength = 0;
    bool noFatChain = false;
    bool deleted = false;  // read consecutively, whatever the flags say
    // With deleted: after the first cluster, only the clusters the allocation bitmap marks
    // free (a deleted fragmented file whose gaps live files still hold).
    bool freeOnly = false;
};

}  // namespace exfat

class TExfatDrive : public TCustomDrive {
public:
    TExfatDrive();
    ~TExfatDrive() override;

    exfat::ExfatLayout Layout;
    exfat::UpcaseTable Upcase;
    std::optional<std::array<std::uint8_t, 16>> VolumeGuid;
    bool BackupBootRegionUsed = false;
    std::string Label;  // the root's label entry; Name starts as it

    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowError, std::span<std::uint8_t> Buffer) override;
    bool Open(bool Quiet) override;
    // Why the last Open failed ("" when it did not), naming the position.
    const std::string& OpenFailure() const { return openFailure_; }
    bool Readable() const { return readable_; }

    // Bytes of the volume from a byte offset; false when a sector cannot be read or lies past
    // the device.
    bool ReadVolumeBytes(std::uint64_t Offset, std::span<std::uint8_t> Out);
    // The FAT's entry of a cluster (first FAT); nothing when it cannot be read.
    std::optional<std::uint32_t> FatEntry(std::uint32_t Cluster);
    // Whether the allocation bitmap marks a cluster in use (true for clusters it cannot tell).
    bool ClusterInUse(std::uint32_t Cluster);
    exfat::StreamRoute RouteOf(const exfat::StreamPlace& Place);
    // Reads up to Out.size() bytes of a stream from Offset; bytes past the valid data length
    // are zeros. Returns how many bytes were read (short at the route's cut or a read error).
    std::uint64_t ReadStream(const exfat::StreamPlace& Place, const exfat::StreamRoute& Route, std::uint64_t Offset,
                             std::span<std::uint8_t> Out);
    // The share (0..100) of a route's clusters that the bitmap marks free.
    std::uint8_t FreeShare(const exfat::StreamRoute& Route);
    // A whole directory's bytes (bounded by the format's 256 MiB); empty when none can be read.
    // *Route gets the clusters they were read from.
    std::vector<std::uint8_t> ReadDirectoryBytes(const exfat::StreamPlace& Place, exfat::StreamRoute* Route);
    // A directory decoded, each position in it (of sets, problems, root entries) a byte of the
    // volume, also in a folder whose clusters lie apart. *Cut gets why its clusters hold less
    // than its length ("" when they hold it all).
    exfat::DirectoryContents ReadDirectory(const exfat::StreamPlace& Place, bool IncludeDeleted,
                                           std::string* Cut = nullptr);
    // "byte B (sector S + b): " of a byte of the volume, as messages name a place: counted from
    // the disk's start in the device's sectors, as the drive list counts the drive's start.
    std::string PlaceText(std::uint64_t VolumeByte) const;

    // How saving and cat read a file's clusters: deleted files consecutively and live ones as
    // their stream says (ByState); every file consecutively; or every file as its stream says,
    // which for a deleted fragmented file follows the FAT links its delete left behind.
    // FreeClustersOnly reads every file from its first cluster over the free clusters only.
    enum class ReadWay { ByState, Consecutive, AsStreamSays, FreeClustersOnly };
    // The way a FAT mode of the choice lists stands for: "no FAT (consecutive)", "FAT 1"
    // (as the stream says) and "free clusters only".
    static ReadWay ReadWayOf(TFatMode FatMode);
    // Saving (ExfatSave.cpp): each item into Target ("/" ended), folders with what is below
    // them (in DeletedMode only the deleted files, as the Deleted tree lists them). Existing
    // files are kept unless ReplaceFiles.
    void SaveItems(const std::vector<TItem*>& Items, const std::string& Target, ReadWay Way, bool DeletedMode,
                   Progress* Progress, bool ReplaceFiles = false);
    SaveReport LastSave;

    void FindLostData(Progress& Progress) override;
    void FillTree(TreeSink& Tree) override;
    void SetupColumns(ListSink& ListView) override;
    bool Find() override;
    void SaveSelected(ListSink& ListView) override;
    // One FAT is read; live files are read as their streams say ("FAT 1").
    std::uint8_t FatCopies() const override { return 1; }
    TFatMode LiveFatMode() const override { return TFatMode::Copy(1); }

private:
    bool openBootRegion(std::string& why);
    std::uint32_t sectorBytes() const;
    std::uint64_t diskByteOf(std::uint64_t volumeByte) const;
    std::uint64_t fatEntryByte(std::uint32_t cluster) const;
    // "byte B (sector S + b)" of a cluster's FAT entry, for a route's cut.
    std::string fatEntryPosition(std::uint32_t cluster) const;
    void createVirtualFolders();

    bool readable_ = false;
    std::string openFailure_;
    std::uint64_t bootAt_ = 0;  // volume byte of the boot sector the layout comes from
    // Bytes of the volume that lie on the device: nothing past it is read or allocated for.
    std::uint64_t bytesOnDevice() const;

    std::uint32_t bitmapCluster_ = 0;
    std::uint64_t bitmapLength_ = 0;
    exfat::StreamRoute bitmapRoute_;
    std::vector<std::uint8_t> bitmapChunk_;
    std::optional<std::uint64_t> bitmapChunkAt_;
    std::vector<std::uint8_t> fatSector_;
    std::optional<std::uint64_t> fatSectorAt_;
};

// The drive class the drive list makes exFAT drives with.
TDriveClass ExfatDriveClass();

// The exFAT drive a drive is, null for a drive of another kind.
inline TExfatDrive* ExfatDriveOf(TCustomDrive* Drive) { return dynamic_cast<TExfatDrive*>(Drive); }

}  // namespace tarvik
