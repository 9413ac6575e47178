// TFATdrive: the chain reader, which copies a file's bytes along its cluster chain (or along
// consecutive clusters), and its seek. Both work in 512-byte sectors.
//
// Whole sectors go straight into the caller's buffer, and clusters that follow each other on
// the disk are read in one device request: a file that lies in one piece costs one request
// per buffer instead of one per sector. Every FAT entry on the way is still looked at, so a
// chain that ends early or links nowhere is followed exactly as it would be sector by sector.
// Pieces of sectors (a start or an end inside a sector) go through the one-sector stream cache.
#include "fat/FatDrive.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

using namespace fat;

namespace {
// One device request carries at most this many sectors (its count is 16 bits).
constexpr std::uint32_t kMaxRunSectors = 0xFFFF;
}  // namespace

bool TFATdrive::InitChain(std::uint32_t Cluster, std::uint32_t Size, TChainPosition& P) {
    P.StartCluster = Cluster;
    P.CurrentCluster = Cluster;
    P.Position = 0;
    P.Size = Size;
    return true;
}

std::uint32_t TFATdrive::ChainStep(std::uint32_t Cluster, std::uint8_t Mode) {
    if (Mode > 0) {
        // A chain that ends early, or a link to no valid cluster, keeps the reader on its last
        // cluster until Size is reached.
        if (IsEndOfChain(Cluster)) return Cluster;
        const std::uint32_t next = GetFatEntry(Cluster, static_cast<std::uint8_t>(Mode - 1));
        return Layout.ValidCluster(next) ? next : Cluster;
    }
    return Cluster <= Layout.ClusterCount ? Cluster + 1 : Cluster;
}

bool TFATdrive::ReadChain(TChainPosition& P, std::uint32_t Count, std::uint32_t& Got, std::uint8_t Mode,
                          std::span<std::uint8_t> Dest) {
    Got = 0;
    if (P.Position >= P.Size) return P.Position == P.Size;
    if (!readable_ || Layout.SectorsPerCluster == 0) return false;
    std::uint32_t remaining = std::min<std::uint64_t>({Count, P.Size - P.Position, Dest.size()});
    const std::uint32_t perCluster = Layout.SectorsPerCluster;
    std::uint32_t sectorIndex = (P.Position / kFatSectorBytes) % perCluster;
    std::uint32_t offset = P.Position % kFatSectorBytes;
    std::uint8_t* out = Dest.data();
    bool runFailed = false;
    while (remaining > 0) {
        if (offset == 0 && remaining >= kFatSectorBytes && !runFailed) {
            // A run of whole sectors: walk the chain as far as its clusters stay adjacent and
            // the request lasts, then read the run at once. P changes only once it is read.
            const std::uint32_t first = ClusterToSector(P.CurrentCluster) + sectorIndex;
            const std::uint32_t budget = std::min(remaining / kFatSectorBytes, kMaxRunSectors);
            std::uint32_t sectors = 0;
            std::uint32_t cluster = P.CurrentCluster;
            std::uint32_t index = sectorIndex;
            while (true) {
                const std::uint32_t take = std::min(perCluster - index, budget - sectors);
                sectors += take;
                index += take;
                if (index < perCluster) break;
                index = 0;
                const std::uint32_t next = ChainStep(cluster, Mode);
                const bool adjacent = next == cluster + 1;
                cluster = next;
                if (!adjacent || sectors == budget) break;
            }
            const std::size_t bytes = std::size_t(sectors) * kFatSectorBytes;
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
            sectorIndex = index;
            continue;
        }
        const std::uint32_t room = kFatSectorBytes - offset;
        const std::uint32_t piece = std::min(room, remaining);
        const std::uint32_t sector = ClusterToSector(P.CurrentCluster) + sectorIndex;
        if (streamCached_ != sector) {
            // A failed sector is neither delivered nor kept as cached: the caller learns of
            // it, and a later read tries the sector again.
            streamCached_.reset();
            if (!ReadSectors(sector, 1, true, streamBuffer_)) return false;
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
            P.CurrentCluster = ChainStep(P.CurrentCluster, Mode);
        }
    }
    return true;
}

bool TFATdrive::SeekChain(TChainPosition& P, std::uint32_t Pos, std::uint8_t Mode) {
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
        if (Mode > 0 && chainLeft) {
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
    return true;
}

}  // namespace tarvik
