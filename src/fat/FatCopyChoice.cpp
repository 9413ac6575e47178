// TFATdrive: which FAT a freshly opened volume is read through. A FAT copy is followed when it
// holds a link anywhere (an entry that leads to another cluster); a quick format leaves every
// copy without one, and the volume is then read consecutively. A copy whose first entry lost
// its media byte (a damaged first sector) gives way to a sound copy that holds links too.
//
// The copies are read in large pieces and only until the first link, so a volume in use costs
// one read; an empty FAT is read to its end, or to kMostScannedBytes of it.
#include "fat/FatDrive.h"

#include "fat/SectorTests.h"
#include "ports/EngineContext.h"
#include "ports/Log.h"

#include <algorithm>
#include <vector>

namespace tarvik {

using namespace fat;

namespace {

// A multiple of three sectors: FAT12 entries come in pairs of three bytes, so no entry of a
// piece runs into the next one.
constexpr std::uint32_t kPieceSectors = 96;
// A FAT with no link in its first 32 MiB (8 million FAT32 entries) counts as empty: files are
// taken from the start of a volume.
constexpr std::uint64_t kMostScannedBytes = 32u << 20;

std::uint64_t entryBytes(std::uint8_t type) { return type == ftFat16 ? 2 : 4; }  // FAT16, FAT32

}  // namespace

TFATdrive::FatCopyLook TFATdrive::lookAtFatCopy(std::uint8_t Copy) {
    FatCopyLook look;
    const FatLayout& l = Layout;
    const std::uint64_t sectorBytes = l.BytesPerSector;
    const std::uint64_t fatBytes = std::uint64_t(l.FatSize) * sectorBytes;
    const std::uint64_t lastEntry = l.MaxCluster();
    const std::uint64_t first = l.ReservedSectors + std::uint64_t(Copy) * l.FatSize;
    std::vector<std::uint8_t> piece(std::size_t(kPieceSectors) * sectorBytes);
    for (std::uint64_t at = 0; at < std::min(fatBytes, kMostScannedBytes); at += piece.size()) {
        const auto sectors = static_cast<std::uint16_t>(std::min<std::uint64_t>(kPieceSectors, (fatBytes - at) / sectorBytes));
        const std::span<std::uint8_t> bytes(piece.data(), std::size_t(sectors) * sectorBytes);
        if (sectors == 0 || first + at / sectorBytes + sectors > UINT32_MAX ||
            !ReadSectors(static_cast<std::uint32_t>(first + at / sectorBytes), sectors, false, bytes))
            break;
        if (at == 0) look.Media = IsMediaEntry(bytes, l.FatType);
        // The entries of this piece, from 2 on; a piece starts on an even FAT12 entry.
        const std::uint64_t base = l.FatType == ftFat12 ? at * 2 / 3 : at / entryBytes(l.FatType);
        const std::uint64_t count = l.FatType == ftFat12 ? bytes.size() * 2 / 3 : bytes.size() / entryBytes(l.FatType);
        for (std::uint64_t n = std::max<std::uint64_t>(2, base); n < base + count && n <= lastEntry; ++n) {
            const std::uint32_t value = GetBufferFatEntry(bytes, 0, static_cast<std::uint32_t>(n - base), l.FatType);
            if (value != l.RootCluster && ClassifyFatEntry(l.FatType, value) == feUsed) {
                look.Links = true;
                return look;
            }
        }
    }
    return look;
}

TFatMode TFATdrive::ChooseFatCopy(bool Quiet) {
    if (Layout.ClusterCount < 2 || Layout.NumberOfFats == 0) return TFatMode::Consecutive();
    std::optional<std::uint8_t> linked, sound;
    for (std::uint8_t copy = 0; copy < Layout.NumberOfFats && !sound; ++copy) {
        const FatCopyLook look = lookAtFatCopy(copy);
        if (!look.Links) continue;
        if (!linked) linked = copy;
        if (look.Media) sound = copy;
    }
    const std::optional<std::uint8_t> chosen = sound ? sound : linked;
    if (!chosen) return TFatMode::Consecutive();
    if (*chosen != 0) {
        const std::string text = "FAT 1 of this volume looks damaged or empty, while FAT " + std::to_string(*chosen + 1) +
                                 " holds cluster chains: FAT " + std::to_string(*chosen + 1) + " is read instead.";
        Context().Log(text, 1);
        if (!Quiet) Context().ShowMessageBox(MessageKind::Information, "Information", text);
    }
    return TFatMode::Copy(static_cast<std::uint8_t>(*chosen + 1));
}

}  // namespace tarvik
