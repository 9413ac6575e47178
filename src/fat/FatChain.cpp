// TFATdrive: the chain reader, which copies a file's bytes along its cluster chain (or along
// consecutive clusters), and its seek. Both work in the volume's sectors.
//
// Whole sectors go straight into the caller's buffer, and clusters that follow each other on
// the disk are read in one device request: a file that lies in one piece costs one request
// per buffer instead of one per sector. Every FAT entry on the way is still looked at, so a
// chain that ends early or links nowhere is followed exactly as it would be sector by sector.
// Pieces of sectors (a start or an end inside a sector) go through the one-sector stream cache.
//
// Read over the free clusters only, the clusters after the first are the next ones the
// first FAT marks free: ascending, like consecutive reading, so neither can loop.
//
// A file's size can claim more than its chain holds: the chain ends, links to no cluster,
// leads back to a cluster it passed, or (read consecutively) runs off the volume. The reader
// then stops after the last real cluster and says why, rather than repeating clusters up to a
// size that a damaged entry may put at 4 GiB.
#include "fat/FatDrive.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

using namespace fat;

namespace {
// One device request carries at most this many sectors (its count is 16 bits).
constexpr std::uint32_t kMaxRunSectors = 0xFFFF;
}  // namespace

const char* ChainCutText(ChainCut cut) {
    switch (cut) {
    case ChainCut::Ended: return "its cluster chain ends";
    case ChainCut::BadLink: return "its cluster chain links to no valid cluster";
    case ChainCut::Looped: return "its cluster chain leads back to a cluster it already passed";
    case ChainCut::OffVolume: return "its clusters run past the end of the volume";
    case ChainCut::None: break;
    }
    return "";
}

std::string ChainCutReason(const TChainPosition& P) {
    if (P.Cut != ChainCut::Looped) return ChainCutText(P.Cut);
    return "its cluster chain loops back to cluster " + std::to_string(P.LoopCluster) + " after " +
           std::to_string(P.Position) + " bytes";
}

bool TFATdrive::InitChain(std::uint32_t Cluster, std::uint32_t Size, TChainPosition& P) {
    P.StartCluster = Cluster;
    P.CurrentCluster = Cluster;
    P.Position = 0;
    P.Size = Size;
    P.Cut = ChainCut::None;
    P.LoopCluster = 0;
    P.Passed.clear();
    P.Passed.add(Cluster);
    return true;
}

TFATdrive::ChainLink TFATdrive::ChainStep(const TChainPosition& P, std::uint32_t Cluster, TFatMode Mode) {
    if (Mode.IsConsecutive())
        return Layout.ValidCluster(std::uint64_t(Cluster) + 1) ? ChainLink{Cluster + 1} : ChainLink{0, ChainCut::OffVolume};
    if (Mode.IsFreeClusters()) {
        const auto next = NextFreeCluster(Cluster);
        return next ? ChainLink{*next} : ChainLink{0, ChainCut::OffVolume};
    }
    const std::uint32_t next = GetFatEntry(Cluster, Mode.CopyIndex());
    if (IsEndOfChain(next)) return {0, ChainCut::Ended};
    if (!Layout.ValidCluster(next)) return {0, ChainCut::BadLink};
    if (P.Passed.contains(next)) return {next, ChainCut::Looped};
    return {next};
}

bool TFATdrive::ReadChain(TChainPosition& P, std::uint32_t Count, std::uint32_t& Got, TFatMode Mode,
                          std::span<std::uint8_t> Dest) {
    Got = 0;
    if (P.Position >= P.Size) return P.Position == P.Size;
    if (P.Cut != ChainCut::None) return true;  // nothing lies past the chain's last cluster
    if (!readable_ || Layout.SectorsPerCluster == 0) return false;
    std::uint32_t remaining = std::min<std::uint64_t>({Count, P.Size - P.Position, Dest.size()});
    const std::uint32_t perCluster = Layout.SectorsPerCluster;
    const std::uint32_t sectorBytes = Layout.BytesPerSector;
    std::uint32_t sectorIndex = (P.Position / sectorBytes) % perCluster;
    std::uint32_t offset = P.Position % sectorBytes;
    std::uint8_t* out = Dest.data();
    bool runFailed = false;
    while (remaining > 0) {
        if (offset == 0 && remaining >= sectorBytes && !runFailed) {
            // A run of whole sectors: walk the chain as far as its clusters stay adjacent and
            // the request lasts, then read the run at once. P changes only once it is read.
            const std::uint32_t first = ClusterToSector(P.CurrentCluster) + sectorIndex;
            const std::uint32_t budget = std::min(remaining / sectorBytes, kMaxRunSectors);
            std::uint32_t sectors = 0;
            std::uint32_t cluster = P.CurrentCluster;
            std::uint32_t index = sectorIndex;
            ChainCut cut = ChainCut::None;
            std::uint32_t loopTo = 0;
            std::vector<std::uint32_t> entered;  // the clusters this run moves into
            while (true) {
                const std::uint32_t take = std::min(perCluster - index, budget - sectors);
                sectors += take;
                index += take;
                if (index < perCluster) break;
                index = 0;
                ChainLink link = ChainStep(P, cluster, Mode);
                // The run's own clusters are not in P.Passed until it is read.
                if (link.Cut == ChainCut::None && Mode.FollowsFatCopy() && link.Next >= P.CurrentCluster &&
                    link.Next <= cluster)
                    link.Cut = ChainCut::Looped;
                if (link.Cut != ChainCut::None) {
                    cut = link.Cut;
                    loopTo = link.Next;
                    break;
                }
                const bool adjacent = link.Next == cluster + 1;
                cluster = link.Next;
                entered.push_back(cluster);
                if (!adjacent || sectors == budget) break;
            }
            const std::size_t bytes = std::size_t(sectors) * sectorBytes;
            // The run is read without questions; should it fail, it is read again sector by
            // sector with them, so the user is asked about the very sector that failed and
            // everything before it is delivered.
            const bool ask = sectors == 1;
            if (!ReadSectors(first, static_cast<std::uint16_t>(sectors), ask, std::span<std::uint8_t>(out, bytes))) {
                if (sectors == 1) return false;
                offset = 0;
                runFailed = true;
                continue;
            }
            out += bytes;
            P.Position += static_cast<std::uint32_t>(bytes);
            Got += static_cast<std::uint32_t>(bytes);
            remaining -= static_cast<std::uint32_t>(bytes);
            P.CurrentCluster = cluster;
            if (Mode.FollowsFatCopy())
                for (const std::uint32_t c : entered) P.Passed.add(c);
            sectorIndex = index;
            if (cut != ChainCut::None) {
                P.Cut = cut;
                P.LoopCluster = cut == ChainCut::Looped ? loopTo : 0;
                break;
            }
            continue;
        }
        const std::uint32_t room = sectorBytes - offset;
        const std::uint32_t piece = std::min(room, remaining);
        const std::uint32_t sector = ClusterToSector(P.CurrentCluster) + sectorIndex;
        if (streamCached_ != sector) {
            // A failed sector is neither delivered nor kept as cached: the caller learns of
            // it, and a later read tries the sector again.
            streamCached_.reset();
            if (!ReadSectors(sector, 1, true, sectorOf(streamBuffer_))) return false;
            streamCached_ = sector;
        }
        std::memcpy(out, streamBuffer_.data() + offset, piece);
        out += piece;
        P.Position += piece;
        Got += piece;
        offset = 0;
        remaining -= piece;
        if (piece == room && ++sectorIndex == perCluster) {
            sectorIndex = 0;
            const ChainLink link = ChainStep(P, P.CurrentCluster, Mode);
            if (link.Cut != ChainCut::None) {
                P.Cut = link.Cut;
                P.LoopCluster = link.Cut == ChainCut::Looped ? link.Next : 0;
                break;
            }
            P.CurrentCluster = link.Next;
            if (Mode.FollowsFatCopy()) P.Passed.add(link.Next);
        }
    }
    return true;
}

bool TFATdrive::SeekChain(TChainPosition& P, std::uint32_t Pos, TFatMode Mode) {
    if (P.StartCluster == 0 || Pos >= P.Size || Layout.BytesPerCluster == 0) return false;
    std::uint32_t c = P.StartCluster;
    // The last cluster the reader can stand on: where ReadChain would stay when the chain
    // ends or leads nowhere.
    std::uint32_t standOn = c;
    bool chainLeft = false;
    std::uint32_t n = Pos / Layout.BytesPerCluster;
    while (n > 0 && Analyser.ClassifyFatEntry(Layout.FatType, c) != feEnd) {
        // Off the volume, a FAT gives only the error value 0 from here on, which never ends
        // the walk: the seek succeeds, without millions of lookups of a huge file.
        if (Mode.FollowsFatCopy() && chainLeft) {
            n = 0;
            break;
        }
        c = NextCluster(c, Mode);
        if (!chainLeft && Layout.ValidCluster(c))
            standOn = c;
        else
            chainLeft = true;
        --n;
    }
    if (n != 0) return false;
    P.CurrentCluster = standOn;
    P.Position = Pos;
    // A seek past the chain's end leaves nothing to read. The clusters before the landing
    // place are not remembered: a loop through them is found one round later.
    P.Cut = !chainLeft ? ChainCut::None : Mode.FollowsFatCopy() ? ChainCut::Ended : ChainCut::OffVolume;
    P.LoopCluster = 0;
    P.Passed.clear();
    P.Passed.add(standOn);
    return true;
}

}  // namespace tarvik
