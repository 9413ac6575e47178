/*
 * Reads an exFAT volume through the device's sectors, counting volume sectors from the drive's
 * StartSector. Open chooses a boot region in this order: the main one, then the backup, then a
 * main sector that decodes but fails its checksum. It then reads the root directory for the label,
 * the GUID, the allocation bitmap and the up-case table, and builds the virtual folders. A stream
 * is read in two steps: RouteOf turns a StreamPlace into cluster runs, and ReadStream copies bytes
 * along those runs. FatEntry and ClusterInUse each keep one cached block (a FAT sector or a 64 KiB
 * bitmap chunk) between calls, and both need the Layout that Open sets.
 */
#include "exfat/ExfatDrive.h"

#include "devices/Device.h"
#include "exfat/EntrySets.h"
#include "exfat/ExfatItems.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"
#include "util/DiskPosition.h"
#include "util/ExfatBootLayout.h"

#include <algorithm>
#include <unordered_set>

namespace tarvik {

using namespace exfat;

namespace {

// RouteOf ends a FAT route at any entry equal to this value or above it.
constexpr std::uint32_t kFatBad = 0xFFFFFFF7u;
// The format caps a directory at 256 MiB.
constexpr std::uint64_t kMostDirectoryBytes = 256ull << 20;
// ClusterInUse caches one chunk of this size, so one chunk covers 64*1024*8 = 524288 clusters.
constexpr std::size_t kBitmapChunk = 64 * 1024;
// Caps each device read so the buffer stays at most 128 sectors, for example 64 KiB with 512-byte
// sectors. The cap also fits the 16-bit Count of ReadSectors.
constexpr std::uint32_t kMostSectorsPerRead = 128;

}  // namespace

// Sums the run counts. For example, runs {5,3} and {20,2} give 5 clusters.
std::uint64_t StreamRoute::clusters() const {
    std::uint64_t n = 0;
    for (const auto& r : runs) n += r.count;
    return n;
}

// starts_ gets a running sum of run sizes in bytes plus one closing entry, so it has runs.size()+1
// entries. With 4096-byte clusters and counts 3 and 2 it holds {0, 12288, 20480}. Route and Layout
// are kept by reference and must outlive this object.
RoutePlaces::RoutePlaces(const StreamRoute& Route, const ExfatLayout& Layout) : route_(Route), layout_(Layout) {
    std::uint64_t at = 0;
    for (const auto& run : route_.runs) {
        starts_.push_back(at);
        at += std::uint64_t(run.count) * layout_.bytesPerCluster();
    }
    starts_.push_back(at);
}

std::uint64_t RoutePlaces::volumeByte(std::uint64_t Offset) const {
    // The run whose bytes hold Offset: the last that starts at or before it.
    const auto next = std::upper_bound(starts_.begin(), starts_.end(), Offset);
    if (next == starts_.begin() || next == starts_.end()) return 0;
    // starts_[0] is 0, so upper_bound never returns begin for an unsigned Offset; end means Offset
    // lies at or past the route's end. Worked example with the starts above: Offset 13000 finds
    // 20480 at index 2, so i is 1, and the result is the sector of the second run's first cluster
    // times bps, plus 712.
    const auto i = static_cast<std::size_t>(next - starts_.begin() - 1);
    return layout_.clusterSector(route_.runs[i].first) * layout_.bytesPerSector() + (Offset - starts_[i]);
}

TExfatDrive::TExfatDrive() = default;
TExfatDrive::~TExfatDrive() = default;

std::uint32_t TExfatDrive::sectorBytes() const {
    // Device sectors are never taken as smaller than 512 bytes, and 512 is used when there is no
    // device. This unit is how StartSector and volume bytes are turned into disk positions.
    return std::max<std::uint32_t>(Device ? Device->BytesPerSector : 512, 512);
}

bool TExfatDrive::ReadSectors(std::uint32_t Sector, std::uint16_t Count, bool ShowError, std::span<std::uint8_t> Buffer) {
    if (!Device) return false;
    // Sector counts from the drive's start. The absolute range must fit 32 bits and, when the
    // device knows its size, lie on it. A TotalSectors of 0 means the size is unknown, so only the
    // 32-bit limit applies.
    const std::uint64_t absolute = std::uint64_t(StartSector) + Sector;
    if (absolute + Count > UINT32_MAX) return false;
    if (Device->TotalSectors != 0 && absolute + Count > Device->TotalSectors) return false;
    return Device->ReadSectors(static_cast<std::uint32_t>(absolute), Count, ShowError, Buffer);
}

std::uint64_t TExfatDrive::diskByteOf(std::uint64_t volumeByte) const {
    return std::uint64_t(StartSector) * sectorBytes() + volumeByte;
}

std::string TExfatDrive::PlaceText(std::uint64_t VolumeByte) const {
    return DiskPositionPrefix(diskByteOf(VolumeByte), sectorBytes());
}

std::uint64_t TExfatDrive::bytesOnDevice() const {
    // UINT64_MAX stands for an unknown size, so the std::min in ReadDirectoryBytes is not limited
    // by it. A start past the device's end gives 0.
    if (!Device || Device->TotalSectors == 0) return UINT64_MAX;
    const std::uint64_t sectors = Device->TotalSectors > StartSector ? Device->TotalSectors - StartSector : 0;
    return sectors * sectorBytes();
}

bool TExfatDrive::ReadVolumeBytes(std::uint64_t Offset, std::span<std::uint8_t> Out) {
    const std::uint32_t bps = sectorBytes();
    std::vector<std::uint8_t> buffer;
    std::size_t done = 0;
    // Each pass reads whole sectors covering the next part of Out, at most kMostSectorsPerRead of
    // them, and copies past the skipped head. With bps 512, Offset 1000 and 100 bytes: sector 1,
    // skip 488, want (488+100+511)/512 = 2, n = 100. A pass that ends short stops on a sector
    // boundary, so only the first pass has a nonzero skip. An empty Out returns true without
    // reading.
    while (done < Out.size()) {
        const std::uint64_t at = Offset + done;
        const std::uint64_t sector = at / bps;
        const std::size_t skip = static_cast<std::size_t>(at % bps);
        const std::uint64_t want = (skip + (Out.size() - done) + bps - 1) / bps;
        const auto count = static_cast<std::uint16_t>(std::min<std::uint64_t>(want, kMostSectorsPerRead));
        if (sector > UINT32_MAX) return false;
        buffer.resize(std::size_t(count) * bps);
        if (!ReadSectors(static_cast<std::uint32_t>(sector), count, true, buffer)) return false;
        const std::size_t n = std::min(buffer.size() - skip, Out.size() - done);
        std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(skip), n, Out.begin() + static_cast<std::ptrdiff_t>(done));
        done += n;
    }
    return true;
}

bool TExfatDrive::openBootRegion(std::string& why) {
    // Only 512 bytes are read first, in device sectors, because the exFAT sector size is not known
    // until the boot sector decodes.
    std::vector<std::uint8_t> first(512);
    // BootSector is on the disk and StartSector is the volume's start, so their difference is the
    // boot sector's place within the volume.
    const std::uint64_t bootByte = std::uint64_t(BootSector - StartSector) * sectorBytes();
    if (!ReadVolumeBytes(bootByte, first)) {
        why = PlaceText(bootByte) + "the boot sector cannot be read";
        return false;
    }
    ExfatBootRefusal refusal;
    auto layout = DecodeExfatBoot(ByteView(first, diskByteOf(bootByte)), &refusal);
    // Holds the refusal text when the main sector does not decode. It is replaced by the checksum
    // message when the sector decodes but its region fails the check.
    std::string mainWhy = layout ? std::string() : RefusalText(refusal, sectorBytes());
    std::vector<std::uint8_t> region;
    // Set before any return so that later messages, such as Open's sector-size check, point at the
    // boot sector the layout came from.
    bootAt_ = bootByte;
    if (layout) {
        region.resize(std::size_t(layout->bytesPerSector()) * kBootRegionSectors);
        if (ReadVolumeBytes(bootByte, region) && BootRegionIntact(region, layout->bytesPerSector())) {
            Layout = *layout;
            return true;
        }
        // The checksum sector, the region's last, holds the sum the other eleven fail.
        mainWhy = PlaceText(bootByte + std::uint64_t(layout->bytesPerSector()) * (kBootRegionSectors - 1)) +
                  "the main boot region fails its checksum";
    }
    // The backup region follows the main one; its sector size is the main one's if that
    // decoded, else tried from the smallest.
    for (std::uint32_t shift = 9; shift <= 12; ++shift) {
        // With a decoded main sector the loop runs once at its size (see the break below).
        // Otherwise it tries 512, 1024, 2048 and 4096 bytes. A backup is taken only when its own
        // sector size equals the size tried, so a wrong guess cannot pass.
        const std::uint32_t bps = layout ? layout->bytesPerSector() : (1u << shift);
        const std::uint64_t backupByte = bootByte + std::uint64_t(bps) * kBootRegionSectors;
        region.assign(std::size_t(bps) * kBootRegionSectors, 0);
        if (ReadVolumeBytes(backupByte, region)) {
            // Only the backup's first 512 bytes are decoded, as with the main sector, and no
            // refusal is kept for it.
            if (auto backup = DecodeExfatBoot(ByteView(std::span(region).first(512), backupByte), nullptr);
                backup && backup->bytesPerSector() == bps && BootRegionIntact(region, bps)) {
                Context().Log("exFAT: " + mainWhy + "; the backup boot region is used", 1);
                Layout = *backup;
                BackupBootRegionUsed = true;
                bootAt_ = backupByte;
                return true;
            }
        }
        if (layout) break;
    }
    // A main boot sector that decodes but fails the checksum is still better than nothing.
    if (layout) {
        Context().Log("exFAT: " + mainWhy + " and the backup is no better; the main boot sector is used", 1);
        Layout = *layout;
        return true;
    }
    // Only reached when the main sector did not decode and no tried size gave an intact backup.
    why = mainWhy;
    return false;
}

bool TExfatDrive::Open(bool Quiet) {
    // Clears the state first so that a failed reopen leaves the drive unreadable and reports only
    // its own reason.
    readable_ = false;
    openFailure_.clear();
    std::string why;
    if (!openBootRegion(why)) {
        openFailure_ = why;
        if (!Quiet) Context().ShowMessageBox(MessageKind::Information, "Error", "exFAT volume: " + why);
        // The folders are built even on failure. Since readable_ is false, Root and Deleted get
        // empty lists instead of the root cluster.
        createVirtualFolders();
        return false;
    }
    // A device whose sectors are larger than the volume's is refused. The message points at the
    // boot sector's bytes-per-sector-shift byte.
    if (Layout.bytesPerSector() < sectorBytes()) {
        openFailure_ = PlaceText(bootAt_ + exfatboot::kBytesPerSectorShift) + "exFAT sectors of " +
                       std::to_string(Layout.bytesPerSector()) + " bytes are smaller than the device's";
        if (!Quiet) Context().ShowMessageBox(MessageKind::Information, "Error", openFailure_);
        createVirtualFolders();
        return false;
    }
    // The root directory: its special entries.
    const DirectoryContents root = ReadDirectory({Layout.rootCluster, 0, 0, false, false}, false);
    for (const auto& p : root.problems) Context().Log(PlaceText(p.position) + "exFAT root directory: " + p.what, 3);
    Label = root.label.value_or("");
    Name = Label;
    VolumeGuid = root.guid;
    if (!root.bitmaps.empty() && Layout.validCluster(root.bitmaps.front().firstCluster)) {
        bitmapCluster_ = root.bitmaps.front().firstCluster;
        // The length is capped at one bit per cluster, rounded up to whole bytes: a clusterCount
        // of 1000 gives 125 bytes and 1001 gives 126.
        bitmapLength_ = std::min<std::uint64_t>(root.bitmaps.front().length, (std::uint64_t(Layout.clusterCount) + 7) / 8);
        // The route is worked out once here and reused by ClusterInUse for every chunk, so a
        // fragmented bitmap is read along its FAT chain.
        bitmapRoute_ = RouteOf({bitmapCluster_, bitmapLength_, bitmapLength_, false, false});
    } else {
        // Named by the entry whose cluster is off the volume, or else by the root itself.
        const std::uint64_t at = root.bitmaps.empty() ? Layout.clusterSector(Layout.rootCluster) * Layout.bytesPerSector()
                                                      : root.bitmaps.front().position;
        // After a first Open that takes this branch, bitmapCluster_ is 0, so ClusterInUse answers
        // true for every cluster and deleted items are rated poor.
        Context().Log(PlaceText(at) + "exFAT: no allocation bitmap in the root directory; every cluster counts as in use", 1);
    }
    // Tables longer than 0x20000 bytes, or whose cluster is off the volume, are skipped, and
    // Upcase keeps what it held.
    if (root.upcase && Layout.validCluster(root.upcase->firstCluster) && root.upcase->length <= 0x20000) {
        const StreamPlace place{root.upcase->firstCluster, root.upcase->length, root.upcase->length, false, false};
        std::vector<std::uint8_t> table(static_cast<std::size_t>(root.upcase->length));
        const auto route = RouteOf(place);
        // Only a full read is decoded; a short read leaves Upcase as it was. A checksum mismatch
        // is only logged.
        if (ReadStream(place, route, 0, table) == table.size()) {
            if (UpcaseTable::Checksum(table) != root.upcase->checksum)
                Context().Log(PlaceText(RoutePlaces(route, Layout).volumeByte(0)) +
                                  "exFAT: the up-case table fails its checksum; it is used all the same",
                              1);
            Upcase = UpcaseTable::Decode(table);
        }
    }
    // Set before createVirtualFolders so that Root and Deleted point at the root cluster.
    readable_ = true;
    createVirtualFolders();
    return true;
}

void TExfatDrive::createVirtualFolders() {
    // Folders made with withRoot on a readable drive read their children lazily from the root. The
    // others get an empty list up front, and since Children is then non-null, ReadChildren is not
    // run for them when they are listed or expanded.
    const auto make = [this](const char* name, bool withRoot) {
        auto folder = std::make_unique<TExfatDirectory>();
        folder->Name = name;
        folder->Drive = this;
        if (withRoot && readable_) {
            folder->FirstCluster = Layout.rootCluster;
        } else {
            folder->Children = std::make_shared<TItemList>();
        }
        return folder;
    };
    RootFolder = make("Root", true);
    DeletedFolder = make("Deleted", true);
    LostFolder = make("Lost", false);
    SearchedFolder = make("Searched", false);
}

std::uint64_t TExfatDrive::fatEntryByte(std::uint32_t cluster) const {
    // FAT entries are 4 bytes each, numbered from cluster 0, and the FAT begins fatOffset volume
    // sectors in. For example, fatOffset 128, bps 512 and cluster 5 give 65536 + 20 = 65556.
    return std::uint64_t(Layout.fatOffset) * Layout.bytesPerSector() + std::uint64_t(cluster) * 4;
}

std::string TExfatDrive::fatEntryPosition(std::uint32_t cluster) const {
    return DiskPositionText(diskByteOf(fatEntryByte(cluster)), sectorBytes());
}

std::optional<std::uint32_t> TExfatDrive::FatEntry(std::uint32_t Cluster) {
    const std::uint32_t bps = Layout.bytesPerSector();
    const std::uint64_t byte = fatEntryByte(Cluster);
    const std::uint64_t sectorAt = byte / bps * bps;
    // The cache is keyed by the sector's volume byte, so up to bps/4 neighbouring entries (128
    // with 512-byte sectors) share one read. A failed read clears the key so the next call tries
    // again.
    if (fatSectorAt_ != sectorAt) {
        fatSector_.assign(bps, 0);
        if (!ReadVolumeBytes(sectorAt, fatSector_)) {
            fatSectorAt_.reset();
            return std::nullopt;
        }
        fatSectorAt_ = sectorAt;
    }
    return ByteView(fatSector_).u32le(static_cast<std::size_t>(byte - sectorAt));
}

bool TExfatDrive::ClusterInUse(std::uint32_t Cluster) {
    // Clusters the bitmap cannot speak for count as in use: clusters off the volume, clusters when
    // there is no bitmap, and clusters past its length.
    if (!Layout.validCluster(Cluster) || bitmapCluster_ == 0) return true;
    // Cluster kFirstCluster is bit 0. For example, cluster kFirstCluster+19 is bit 19, which is
    // bit 3 of byte 2.
    const std::uint64_t bit = Cluster - kFirstCluster;
    const std::uint64_t byte = bit / 8;
    if (byte >= bitmapLength_) return true;
    const std::uint64_t chunkAt = byte / kBitmapChunk * kBitmapChunk;
    if (bitmapChunkAt_ != chunkAt) {
        const StreamPlace place{bitmapCluster_, bitmapLength_, bitmapLength_, false, false};
        // The last chunk may be short: with a bitmap length of 100000, the chunk at 65536 holds
        // 34464 bytes.
        bitmapChunk_.assign(static_cast<std::size_t>(std::min<std::uint64_t>(kBitmapChunk, bitmapLength_ - chunkAt)), 0);
        if (ReadStream(place, bitmapRoute_, chunkAt, bitmapChunk_) != bitmapChunk_.size()) {
            bitmapChunkAt_.reset();
            return true;
        }
        bitmapChunkAt_ = chunkAt;
    }
    return (bitmapChunk_[static_cast<std::size_t>(byte - chunkAt)] >> (bit % 8)) & 1;
}

StreamRoute TExfatDrive::RouteOf(const StreamPlace& Place) {
    StreamRoute route;
    const std::uint64_t bpc = Layout.bytesPerCluster();
    // Rounded up to whole clusters: 10000 bytes with 4096-byte clusters need 3. A zero length
    // gives an empty route with no cut.
    std::uint64_t needed = (Place.dataLength + bpc - 1) / bpc;
    if (needed == 0) return route;
    if (!Layout.validCluster(Place.firstCluster)) {
        route.cut = "its first cluster " + std::to_string(Place.firstCluster) + " lies off the volume";
        return route;
    }
    if (Place.deleted && Place.freeOnly) {
        // Each cluster of the volume is looked at once at most.
        route.runs.push_back({Place.firstCluster, 1});
        std::uint64_t taken = 1;
        for (std::uint64_t c = std::uint64_t(Place.firstCluster) + 1; taken < needed && Layout.validCluster(c); ++c) {
            const auto cluster = static_cast<std::uint32_t>(c);
            if (ClusterInUse(cluster)) continue;
            if (route.runs.back().first + route.runs.back().count == cluster)
                ++route.runs.back().count;
            else
                route.runs.push_back({cluster, 1});
            ++taken;
        }
        if (taken < needed) route.cut = "too few free clusters follow its first cluster";
        return route;
    }
    if (Place.noFatChain || Place.deleted) {
        // Valid clusters run from 2 to clusterCount+1. For example, clusterCount 1000 and first
        // cluster 995 give room 7, so 10 needed clusters become a run of 7 with a cut.
        const std::uint64_t room = std::uint64_t(Layout.clusterCount) + 2 - Place.firstCluster;
        if (needed > room) {
            route.cut = "its clusters run past the volume's last cluster";
            needed = room;
        }
        route.runs.push_back({Place.firstCluster, static_cast<std::uint32_t>(needed)});
        return route;
    }
    // Following the FAT: at most `needed` steps, and a link back to a cluster passed before
    // ends the route (a loop would read the same bytes again and again).
    std::uint32_t cluster = Place.firstCluster;
    std::unordered_set<std::uint32_t> passed;
    // A cut read from the FAT names the entry it read.
    const auto fatEntryPlace = [this](std::uint32_t c) { return " (FAT entry at " + fatEntryPosition(c) + ")"; };
    // Each step appends the cluster, extending the last run when it is adjacent: the chain
    // 7→8→9→20 gives runs {7,3} and {20,1}. The FAT entry of the last needed cluster is not read,
    // so whatever it holds does not matter.
    for (std::uint64_t n = 0; n < needed; ++n) {
        passed.insert(cluster);
        if (!route.runs.empty() && route.runs.back().first + route.runs.back().count == cluster)
            ++route.runs.back().count;
        else
            route.runs.push_back({cluster, 1});
        if (n + 1 == needed) break;
        const auto next = FatEntry(cluster);
        if (!next) {
            route.cut = "the FAT entry of cluster " + std::to_string(cluster) + " at " + fatEntryPosition(cluster) +
                        " cannot be read";
            break;
        }
        if (*next == kFatBad || *next > kFatBad) {
            route.cut = "its cluster chain ends at cluster " + std::to_string(cluster) + fatEntryPlace(cluster);
            break;
        }
        if (!Layout.validCluster(*next)) {
            route.cut = "cluster " + std::to_string(cluster) + " links to " + std::to_string(*next) + ", off the volume" +
                        fatEntryPlace(cluster);
            break;
        }
        // passed holds every cluster visited so far, so a link to any earlier cluster is caught,
        // not only a link to the previous one.
        if (passed.count(*next)) {
            route.cut = "its cluster chain loops back to cluster " + std::to_string(*next) + " after cluster " +
                        std::to_string(cluster) + fatEntryPlace(cluster);
            break;
        }
        cluster = *next;
    }
    return route;
}

std::uint64_t TExfatDrive::ReadStream(const StreamPlace& Place, const StreamRoute& Route, std::uint64_t Offset,
                                      std::span<std::uint8_t> Out) {
    // runStart follows each run's first stream byte; runs wholly before Offset are passed over,
    // and each piece lies within one run. For example, with bpc 4096, runs {10,2},{30,1}, Offset
    // 9000 and 2000 bytes: the first run covers 0..8191 and is skipped, and the piece starts 808
    // bytes into cluster 30. Returns short when the runs end before the wanted bytes or a read
    // fails.
    if (Offset >= Place.dataLength) return 0;
    const std::uint64_t want = std::min<std::uint64_t>(Out.size(), Place.dataLength - Offset);
    const std::uint64_t bpc = Layout.bytesPerCluster();
    const std::uint64_t bps = Layout.bytesPerSector();
    std::uint64_t done = 0;
    std::uint64_t runStart = 0;  // stream offset of the run's first byte
    for (const auto& run : Route.runs) {
        const std::uint64_t runBytes = std::uint64_t(run.count) * bpc;
        while (done < want && Offset + done < runStart + runBytes) {
            const std::uint64_t pos = Offset + done;
            const std::uint64_t n = std::min(want - done, runStart + runBytes - pos);
            std::span<std::uint8_t> piece = Out.subspan(static_cast<std::size_t>(done), static_cast<std::size_t>(n));
            // Bytes at or past the valid length are zero-filled without reading the volume.
            if (pos >= Place.validDataLength) {
                std::fill(piece.begin(), piece.end(), 0);
            } else {
                const std::uint64_t volumeByte = Layout.clusterSector(run.first) * bps + (pos - runStart);
                // On a failed read, only the bytes done before this piece are counted.
                if (!ReadVolumeBytes(volumeByte, piece)) return done;
                // Past the valid length within the piece: zeros.
                if (pos + n > Place.validDataLength) {
                    const auto keep = static_cast<std::size_t>(Place.validDataLength - pos);
                    std::fill(piece.begin() + static_cast<std::ptrdiff_t>(keep), piece.end(), 0);
                }
            }
            done += n;
        }
        runStart += runBytes;
        if (done >= want) break;
    }
    return done;
}

std::uint8_t TExfatDrive::FreeShare(const StreamRoute& Route) {
    std::uint64_t all = 0, free = 0;
    for (const auto& run : Route.runs)
        for (std::uint32_t i = 0; i < run.count; ++i, ++all)
            if (!ClusterInUse(run.first + i)) ++free;
    // An empty route counts as wholly free. The share is rounded down: 2 free of 3 gives 66.
    return all == 0 ? 100 : static_cast<std::uint8_t>(free * 100 / all);
}

std::vector<std::uint8_t> TExfatDrive::ReadDirectoryBytes(const StreamPlace& Place, StreamRoute* Route) {
    StreamPlace place = Place;
    // The root has no stream entry: its length is its FAT chain's, up to the format's cap.
    if (place.dataLength == 0) {
        place.dataLength = kMostDirectoryBytes;
        place.validDataLength = kMostDirectoryBytes;
        place.noFatChain = false;
        StreamRoute chain;
        std::uint32_t cluster = place.firstCluster;
        // With 4096-byte clusters this allows 65537 clusters. The chain walk ends there, at the
        // volume's end, past the device's end, at an unreadable FAT entry, or at a link that is
        // not a valid cluster, such as an end marker.
        const std::uint64_t most = kMostDirectoryBytes / Layout.bytesPerCluster() + 1;
        const std::uint64_t onDevice = bytesOnDevice();
        for (std::uint64_t n = 0; n < most && Layout.validCluster(cluster); ++n) {
            if (Layout.clusterSector(cluster) * Layout.bytesPerSector() >= onDevice) break;
            chain.runs.push_back({cluster, 1});
            const auto next = FatEntry(cluster);
            if (!next || !Layout.validCluster(*next)) break;
            cluster = *next;
        }
        // The root's length becomes what its chain holds, so the cap and the zero-fill past the
        // valid length no longer apply to it.
        place.dataLength = place.validDataLength = chain.clusters() * Layout.bytesPerCluster();
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(place.dataLength));
        bytes.resize(static_cast<std::size_t>(ReadStream(place, chain, 0, bytes)));
        if (Route) *Route = std::move(chain);
        return bytes;
    }
    // validDataLength is raised to the length so that no directory bytes are zero-filled.
    place.dataLength = std::min(place.dataLength, kMostDirectoryBytes);
    place.validDataLength = place.dataLength;
    const StreamRoute route = RouteOf(place);
    // The buffer is sized to the smallest of the length, the route's clusters and the device's
    // bytes, so a cut route or short device allocates nothing it cannot fill.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(
        std::min({place.dataLength, route.clusters() * Layout.bytesPerCluster(), bytesOnDevice()})));
    bytes.resize(static_cast<std::size_t>(ReadStream(place, route, 0, bytes)));
    if (Route) *Route = route;
    return bytes;
}

DirectoryContents TExfatDrive::ReadDirectory(const StreamPlace& Place, bool IncludeDeleted, std::string* Cut) {
    StreamRoute route;
    const auto bytes = ReadDirectoryBytes(Place, &route);
    if (Cut) *Cut = route.cut;
    // Decoded by offsets in the folder, then placed: its clusters need not follow each other.
    DirectoryContents contents = DecodeDirectory(ByteView(bytes), IncludeDeleted);
    // DecodeDirectory gives offsets within the folder's bytes; RoutePlaces turns each into a
    // volume byte. It keeps references, and route lives until this method returns.
    const RoutePlaces places(route, Layout);
    const auto place = [&places](std::uint64_t& at) { at = places.volumeByte(at); };
    for (auto& set : contents.sets) place(set.position);
    for (auto& problem : contents.problems) place(problem.position);
    for (auto& bitmap : contents.bitmaps) place(bitmap.position);
    if (contents.upcase) place(contents.upcase->position);
    return contents;
}

void TExfatDrive::FindLostData(Progress&) {
    // exFAT drives do not search for lost data; they only show this message.
    Context().ShowMessageBox(MessageKind::Information, "Information", "The lost-data search reads FAT volumes only.");
}

TDriveClass ExfatDriveClass() {
    // Returns a factory that makes a fresh, unopened TExfatDrive on each call.
    return [] { return std::make_unique<TExfatDrive>(); };
}

}  // namespace tarvik
