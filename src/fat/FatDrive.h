// TFATdrive: a FAT12/16/32 volume of a device. It reads volume sectors through its device,
// decodes the boot sector into the layout (FatBootRecord.h), creates the four virtual
// folders, and walks the FAT and cluster chains (FatTable.cpp, FatChain.cpp), each walk
// through one of three one-sector caches.
//
// Volumes with sectors of 512, 1,024, 2,048 or 4,096 bytes are read. The layout and every
// sector number the FAT code passes around count the volume's own sectors; ReadSectors maps
// them onto the device's, which are as large or smaller (SectorScale). Clusters of 64 KiB and
// more are read (BytesPerCluster is kept in 32 bits).
#pragma once

#include "devices/CustomItems.h"
#include "fat/ChainTrail.h"
#include "fat/DirCursor.h"
#include "fat/FatAnalyser.h"
#include "fat/FatBootRecord.h"
#include "fat/FatEntry.h"
#include "fat/FatMode.h"
#include "fat/LostSearch.h"

#include <array>
#include <map>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>
#include <span>

namespace tarvik {

// Why a chain reader cannot go past the cluster it finished: the file's size claims more than
// its clusters hold.
enum class ChainCut { None, Ended, BadLink, Looped, OffVolume };
// "its cluster chain ends", ...: the reason, for messages.
const char* ChainCutText(ChainCut cut);

// Where the chain reader stands in a file.
struct TChainPosition {
    std::uint32_t StartCluster = 0;
    std::uint32_t CurrentCluster = 0;
    std::uint32_t Position = 0;  // byte offset of the next byte to read
    std::uint32_t Size = 0;
    ChainCut Cut = ChainCut::None;  // set once the chain has no cluster after the last one read
    fat::ChainTrail Passed;         // the clusters entered so far, to stop at a loop

    std::uint32_t LoopCluster = 0;  // with Cut Looped: the passed cluster the chain leads back to

    // The file ends before its size: the bytes from Position on do not exist.
    bool CutShort() const { return Cut != ChainCut::None && Position < Size; }
};

// Why the reader stopped, for messages: ChainCutText, and for a loop where it goes back to
// and after how many bytes ("its cluster chain loops back to cluster 3 after 1024 bytes").
std::string ChainCutReason(const TChainPosition& P);


class TFATFile;
class TFATDirectory;
class TItem;

// One file or folder of a save run: written, left alone (the user's file was kept) or failed.
struct SaveOutcome {
    enum class Kind { Written, Skipped, Failed };
    Kind kind = Kind::Written;
    bool folder = false;
    std::string path;    // on the target
    std::uint64_t size = 0;
    std::string reason;  // why it was skipped or failed
    // A deleted file written whose clusters, as the save's FAT mode read them, are partly in
    // use by other files: the share still free (below 100), so that part of its bytes may be
    // theirs. Reading the free clusters only may bring it back whole.
    std::optional<std::uint8_t> freeShare;
};

// What one save run did, for the command line's report, exit code and the tests; the
// browser shows PartlyInUseNotice after it.
struct SaveReport {
    std::vector<SaveOutcome> Outcomes;  // in the order the run reached them
    std::string Problem;                // the reason of the last failure, for its outcome
    std::uint32_t Skipped = 0;
    std::uint32_t FilesSaved = 0;
    std::uint32_t FoldersMade = 0;
    std::uint32_t Failures = 0;  // files or folders that could not be read or written
    std::uint32_t PartlyInUse = 0;  // written files with a freeShare
    bool Cancelled = false;
    std::string Refused;         // why nothing was saved: the target lies on the examined disk
};

// How one save run goes. ReplaceFiles and AllFolders are the answers the run starts with
// (replace existing files, merge into existing folders, without a question).
struct SaveRunOptions {
    bool DeletedMode = false;  // the items come from the Deleted tree
    bool ReplaceFiles = false;
    bool AllFolders = false;
    // Files and the folders the run makes get the times of their entries (EntryTimes.h).
    bool KeepTimes = true;
};

// The notice after a save that wrote deleted files partly in use by other files: each file
// with its free share, and the way that reads only the free clusters. "" when there were none.
std::string PartlyInUseNotice(const SaveReport& Report);

class TFATdrive : public TCustomDrive {
public:
    TFATdrive();
    ~TFATdrive() override;

    TFatMode FatMode = TFatMode::Consecutive();
    bool SkipBadClusters = false;
    // A deleted folder whose first cluster is full goes on in the free clusters that fit it
    // (DeletedFolderRoute); off, it ends with its first cluster, or is read consecutively.
    bool SearchFolderContinuation = true;
    std::array<std::uint8_t, fat::kBootRecordBytes> BootRecord{};
    // FatType, TotalSectors, BytesPerCluster, RootCluster, RootDirSectors, RootSector,
    // FatSize, FatAreaSize, FirstDataSector, DataSectors, ClusterCount.
    fat::FatLayout Layout;
    TFATAnalyser Analyser;

    // Count volume sectors from the volume's sector Sector (Count x BytesPerSector bytes).
    // Sectors past the device's end are not read (nor asked about): they fail at once.
    bool ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowError,
                     std::span<std::uint8_t> Buffer) override;
    // TDevice::ReadStraight of the drive's sectors, for the workers of a long pass.
    bool ReadStraight(std::uint32_t Sector, std::uint16_t Count, std::span<std::uint8_t> Buffer) const;
    bool Open(bool Quiet) override;
    // Derives the layout from a boot record; Quiet suppresses every message box. KnownFatType:
    // see DecodeFatBootRecord.
    bool DecodeBootSector(std::span<const std::uint8_t> Record, bool Quiet, std::uint8_t KnownFatType = fat::ftNone);
    void CreateVirtualFolders();
    // The FAT mode a volume opens with: the first FAT copy that holds a link anywhere and
    // whose first entry keeps the media byte, else the first that holds a link (with a notice
    // when that is not FAT 1), else consecutive (FatCopyChoice.cpp).
    TFatMode ChooseFatCopy(bool Quiet);
    std::uint32_t ClusterToSector(std::uint32_t Cluster) const { return Layout.ClusterToSector(Cluster); }
    // The last cluster whose sectors all lie on the device (a truncated image, a volume that
    // claims more than its disk has); 1 when none does. MaxCluster when the device's size is
    // not known.
    std::uint64_t LastClusterOnDevice() const;
    // Device sectors per volume sector: 1 where both are alike, 8 for a volume of 4,096-byte
    // sectors on a device (or image) of 512-byte ones. StartSector, BootSector and
    // SectorCount count device sectors; the layout counts volume sectors.
    std::uint32_t SectorScale() const { return scale_; }
    // "byte B (sector S + b): " of a byte within a volume sector, as messages name a place:
    // the device's byte and sector, as the drive list counts the drive's start (DiskPlaces.cpp).
    std::string PlaceText(std::uint32_t VolumeSector, std::uint32_t Within) const;
    // The same for entry N of FAT copy Copy (an index, 0 for the first).
    std::string FatEntryPlaceText(std::uint32_t N, std::uint8_t Copy) const;
    // "byte B (sector S + b)" alone, for a place named inside a sentence.
    std::string PositionText(std::uint32_t VolumeSector, std::uint32_t Within) const;
    std::string FatEntryPositionText(std::uint32_t N, std::uint8_t Copy) const;
    // " (FAT entry at byte B (sector S + b))": the link at which a chain read in Mode was cut
    // short; "" when the cut read no link (consecutive reading off the volume's end).
    std::string ChainCutPlace(const TChainPosition& P, TFatMode Mode) const;
    // The volume's sector size once decoded, else the smallest.
    std::uint32_t SectorBytes() const {
        return fat::IsFatSectorSize(Layout.BytesPerSector) ? Layout.BytesPerSector : fat::kFatSectorBytes;
    }
    // True once a boot record was decoded into a layout this program reads.
    bool Readable() const override { return readable_; }
    // Why the last Open or DecodeBootSector gave no readable layout ("" when it did), as
    // its message box says it: "Bad parameters for calculating logical drive information
    // from Boot Sector".
    const std::string& OpenFailure() const override { return openFailure_; }

    // The FAT (FatTable.cpp).
    std::uint32_t GetFatEntry(std::uint32_t N, std::uint8_t Copy);
    bool IsEndOfChain(std::uint32_t Value) const { return fat::IsEndOfChain(Layout.FatType, Value); }
    // The next cluster after Cluster by a FAT mode: Cluster + 1, the entry of FAT copy k, or
    // the next cluster the first FAT marks free (a number past the volume when none is left).
    std::uint32_t NextCluster(std::uint32_t Cluster, TFatMode Mode);
    // The first cluster after Cluster that the first FAT marks free; nothing when none is left.
    std::optional<std::uint32_t> NextFreeCluster(std::uint32_t Cluster);
    // Whether the first FAT marks Cluster free (false for a number off the volume).
    bool IsFreeCluster(std::uint32_t Cluster);

    // The directory cursor, following clusters by the drive's FatMode (FatTable.cpp).
    bool ReadDataSector(fat::TDirCursor& Cursor, std::span<std::uint8_t> Buffer);
    bool ReadNextEntry(fat::TDirCursor& Cursor, std::span<std::uint8_t, 32> Entry);

    // Folder items (FolderRead.cpp): the next item of a folder, its long name joined, or
    // its 8.3 name. False at the folder's end (an entry whose byte 0 is 0, the chain's end,
    // or kMaxFolderEntries entries read). Deleted entries only with IncludeDeleted.
    bool ReadNextItem(fat::TDirCursor& Index, bool IncludeDeleted, std::string& Name,
                      std::array<std::uint8_t, 32>& Entry);
    // Joins the long-name run that starts at Entry; Entry is then the entry that ended it.
    bool ReadLongName(fat::TDirCursor& Index, std::string& Name, std::array<std::uint8_t, 32>& Entry);

    // The clusters of the deleted folder that starts at FirstCluster, in reading order: the
    // first, then those the continuation search found (DeletedFolderRoute.cpp). With the
    // search off, the first cluster alone when FatMode follows a FAT copy, and null (read
    // consecutively) otherwise; null as well when FirstCluster lies off the volume. Found
    // once per folder; a cluster one folder took is not given to another.
    const std::vector<std::uint32_t>* DeletedFolderRoute(std::uint32_t FirstCluster);
    // The clusters of a folder that the lost-data search put together by their bytes, where no
    // FAT links them (LostFolderJoin.h); null when it knows none for FirstCluster. Kept until
    // the next search.
    const std::vector<std::uint32_t>* FoundFolderRoute(std::uint32_t FirstCluster) const {
        const auto found = foundRoutes_.find(FirstCluster);
        return found == foundRoutes_.end() ? nullptr : &found->second;
    }
    void SetFoundFolderRoute(std::uint32_t FirstCluster, std::vector<std::uint32_t> Route) {
        foundRoutes_[FirstCluster] = std::move(Route);
    }
    void ForgetFoundFolderRoutes() { foundRoutes_.clear(); }
    // Free clusters read at most after each cluster found, and in all for one folder.
    static constexpr std::uint32_t kContinuationWindow = 256;
    static constexpr std::uint32_t kContinuationBudget = 4096;

    // The bytes of one cluster, without asking about a read error: a cluster that cannot be
    // read is simply not taken by the searches that look at it.
    bool ReadClusterQuietly(std::uint32_t Cluster, std::vector<std::uint8_t>& Bytes);

    // The chain reader (FatChain.cpp).
    bool InitChain(std::uint32_t Cluster, std::uint32_t Size, TChainPosition& P);
    // Reads up to Count bytes (at most Dest.size()) from P.Position on; Got says how many.
    // Where the chain ends, loops or leaves the volume before Size, the bytes stop there:
    // Got is short, P.Cut says why, and the next calls give nothing more.
    bool ReadChain(TChainPosition& P, std::uint32_t Count, std::uint32_t& Got, TFatMode Mode,
                   std::span<std::uint8_t> Dest);
    bool SeekChain(TChainPosition& P, std::uint32_t Pos, TFatMode Mode);
    // The cluster the chain reader moves to after Cluster: the FAT link when it leads to a
    // valid cluster not passed before, consecutively Cluster + 1 while on the volume; else
    // why there is none.
    struct ChainLink {
        std::uint32_t Next = 0;  // with Cut Looped: the passed cluster it leads back to
        ChainCut Cut = ChainCut::None;
    };
    ChainLink ChainStep(const TChainPosition& P, std::uint32_t Cluster, TFatMode Mode);

    // The slots that the folder, search and save code fill in. FindLostData asks the
    // lost-data dialog (ports/LostDataDialog.h) for the range and runs SearchLostData.
    void FindLostData(Progress& Progress) override;
    // The lost-data search over a chosen range (LostSearch.cpp): empties the Lost folder and
    // fills it with what it finds; a cancelled search keeps what it found so far.
    LostSearchReport SearchLostData(const LostSearchSettings& Settings, Progress& Progress);
    // What the last search of the browser's "Find lost data" did.
    LostSearchReport LastLostSearch;
    // Drops what the lost folders read from the disk below them (their items and folders),
    // keeping the Lost folder's own finds: the next look at a lost folder reads it again, as
    // that look asks (with its deleted items, or without). Nothing may still point at them.
    void ForgetLostFolderItems();
    void FillTree(TreeSink& Tree) override;
    void SetupColumns(ListSink& ListView) override;
    bool Find() override;
    void SaveSelected(ListSink& ListView) override;
    std::uint8_t FatCopies() const override { return BootRecord[16]; }
    TFatMode LiveFatMode() const override { return FatMode; }

    // Saving (FatSave.cpp). Folder ends in "/". The flags are the answers of the run: with
    // ReplaceFiles (AskNoMore) existing files are replaced without a question, with
    // AllFolders existing folders are merged into without one. False stops the whole save.
    bool SaveFile(TFATFile& File, const std::string& Folder, bool& AskNoMore, Progress* Progress,
                  TFatMode FatMode);
    bool SaveFolder(TFATDirectory& Item, const std::string& Path, bool& ReplaceFiles, bool& AllFolders,
                    Progress* Progress, TFatMode FatMode, bool Recursive, bool OnlyDeleted,
                    bool IncludeDeleted);
    // The run of SaveSelected after its dialog: sums the sizes, then saves each item into
    // Target.
    void SaveItems(const std::vector<TItem*>& Items, const std::string& Target, TFatMode FatMode,
                   Progress* Progress, const SaveRunOptions& Options = {});
    // Whether the current save run gives what it writes the times of the entries.
    bool SaveKeepsTimes = true;
    // The counts of the current or last save run.
    SaveReport LastSave;
    // The folders the current save run went into (see VisitedFolders in FatItems.h).
    std::set<std::pair<std::uint32_t, std::uint32_t>> SavedFolders;

    // Folder and FAT sectors that could not be read and were taken as zeros (the end of a
    // folder, free FAT entries): what was listed after one may be incomplete.
    struct UnreadSectors {
        std::uint32_t count = 0;
        std::uint32_t first = 0;  // the drive's sector number of the first one
    };
    const UnreadSectors& Unread() const { return unread_; }
    // "" when every such sector was read; else how many were not, and whether the first lies
    // past the end of the device (a truncated image) or failed to read.
    std::string UnreadSectorsText() const;

    // Sector numbers in the three caches, for tests and the debug box.
    std::optional<std::uint32_t> CachedFatSector() const { return fatCached_; }
    std::optional<std::uint32_t> CachedDirectorySector() const { return dirCached_; }
    std::optional<std::uint32_t> CachedStreamSector() const { return streamCached_; }

private:
    // The notice for a boot sector that claims more sectors than the device holds.
    void noteClaimPastDevice(bool Quiet) const;
    // "byte B (sector S + b): " of a byte of the boot sector, in the device's sectors.
    std::string bootPlaceText(std::size_t Within) const;
    bool pastDeviceEnd(std::uint64_t absolute, std::uint64_t count) const;
    // The device sector of volume sector Sector; nothing past 32 bits.
    std::optional<std::uint32_t> deviceSector(std::uint32_t Sector) const;
    // The device sector of the first of Count volume sectors from Sector; nullopt without a
    // device or when the run leaves the device.
    std::optional<std::uint32_t> deviceRun(std::uint32_t Sector, std::uint16_t Count) const;
    // One volume sector of a cache buffer.
    std::span<std::uint8_t> sectorOf(std::span<std::uint8_t> buffer, std::size_t index = 0) {
        return buffer.subspan(index * SectorBytes(), SectorBytes());
    }
    void resetCaches();
    bool readCached(std::uint32_t sector, std::optional<std::uint32_t>& cached, std::span<std::uint8_t> buffer);
    bool readZeroedOnFailure(std::uint32_t sector, std::span<std::uint8_t> buffer);
    bool logCursorStep(const fat::CursorStep& step, const char* operation, const fat::TDirCursor& cursor);
    std::uint32_t routeNext(const fat::TDirCursor& cursor, std::uint32_t cluster);
    // routeNext for a walk of folder entries: read consecutively, the next cluster is taken
    // only when its bytes go on with this folder's entries.
    std::uint32_t entryRouteNext(const fat::TDirCursor& cursor, std::uint32_t cluster);
    // The continuation search's claims (DeletedFolderRoute.cpp).
    void claimEntriesOf(std::span<const std::uint8_t> Cluster, fat::ChainTrail& Claimed);
    bool subfoldersPointBack(std::span<const std::uint8_t> Cluster, std::uint32_t Folder);

    struct FatCopyLook {
        bool Media = false;  // entry 0 holds a media byte
        bool Links = false;  // some entry leads to another cluster
    };
    FatCopyLook lookAtFatCopy(std::uint8_t Copy);

    bool readable_ = false;
    std::uint32_t scale_ = 1;
    std::string openFailure_;
    UnreadSectors unread_;
    // The FAT sector last read, followed by the next one for FAT12 entries that straddle.
    // Each holds the largest sector; the volume's sectors use its start (sectorOf).
    std::array<std::uint8_t, 2 * fat::kMaxFatSectorBytes> fatBuffer_{};
    std::optional<std::uint32_t> fatCached_;
    std::array<std::uint8_t, fat::kMaxFatSectorBytes> dirBuffer_{};
    std::optional<std::uint32_t> dirCached_;
    std::array<std::uint8_t, fat::kMaxFatSectorBytes> streamBuffer_{};
    std::optional<std::uint32_t> streamCached_;
    std::map<std::uint32_t, std::vector<std::uint32_t>> folderRoutes_;  // by first cluster
    std::map<std::uint32_t, std::vector<std::uint32_t>> firstClusterOnly_;
    std::map<std::uint32_t, std::uint32_t> continuationOwners_;        // cluster -> folder's first
    std::map<std::uint32_t, std::vector<std::uint32_t>> foundRoutes_;  // by first cluster
};

// The drive class the drive list makes its drives with.
TDriveClass FatDriveClass();

// The FAT drive a drive is, null for a drive of another kind (the list holds exFAT drives too).
inline TFATdrive* FatDriveOf(TCustomDrive* Drive) { return dynamic_cast<TFATdrive*>(Drive); }

}  // namespace tarvik
