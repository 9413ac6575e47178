// TFATdrive: the chain reader, which copies a file's bytes along its cluster chain (or along
// consecutive clusters) through the stream cache, and its seek. Both work in 512-byte sectors.
#include "fat/FatDrive.h"

#include <algorithm>
#include <cstring>

namespace tarvik {

using namespace fat;

bool TFATdrive::InitChain(std::uint32_t Cluster, std::uint32_t Size, TChainPosition& P) {
    P.StartCluster = Cluster;
    P.CurrentCluster = Cluster;
    P.Position = 0;
    P.Size = Size;
    return true;
}

bool TFATdrive::ReadChain(TChainPosition& P, std::uint32_t Count, std::uint32_t& Got, std::uint8_t Mode,
                          std::span<std::uint8_t> Dest) {
    Got = 0;
    if (P.Position >= P.Size) return P.Position == P.Size;
    if (!readable_ || Layout.SectorsPerCluster == 0) return false;
    std::uint32_t remaining = std::min<std::uint64_t>({Count, P.Size - P.Position, Dest.size()});
    std::uint32_t sectorIndex = (P.Position / kFatSectorBytes) % Layout.SectorsPerCluster;
    std::uint32_t offset = P.Position % kFatSectorBytes;
    std::uint32_t room = kFatSectorBytes - offset;
    std::uint8_t* out = Dest.data();
    while (remaining > 0) {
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
        if (piece == room && ++sectorIndex == Layout.SectorsPerCluster) {
            sectorIndex = 0;
            if (Mode > 0) {
                // A chain that ends early, or a link to no valid cluster, keeps the reader on
                // its last cluster until Size is reached.
                if (!IsEndOfChain(P.CurrentCluster)) {
                    const std::uint32_t next = GetFatEntry(P.CurrentCluster, static_cast<std::uint8_t>(Mode - 1));
                    if (Layout.ValidCluster(next)) P.CurrentCluster = next;
                }
            } else if (P.CurrentCluster <= Layout.ClusterCount) {
                ++P.CurrentCluster;
            }
        }
        room = kFatSectorBytes;
        remaining -= piece;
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
