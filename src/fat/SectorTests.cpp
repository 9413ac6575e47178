#include "fat/SectorTests.h"

#include "fat/FatBootRecord.h"
#include "fat/FatEntry.h"
#include "util/ByteView.h"
#include "util/FatBootForm.h"
#include "util/FatBootLayout.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

namespace tarvik::fat {

namespace {

constexpr std::array<std::uint8_t, 8> kMediaBytes{0xF0, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE};
constexpr std::size_t kEntriesTested = 16;
// A link value seen more often than this in one sector makes it no FAT of that type.
constexpr std::uint32_t kMostDuplicates = 4;
constexpr std::uint32_t kFewestRuns = 17;

bool validNameByte(std::uint8_t byte, bool first) {
    if (byte < 0x20) return first && byte == 0x05;  // 0x05 stands for a leading 0xE5
    if (byte >= 0x80) return true;
    return std::strchr("\"*+,./:;<=>?[\\]|", byte) == nullptr;
}

bool validTime(std::uint16_t time) {
    return time == 0 || ((time & 0x1F) <= 29 && ((time >> 5) & 0x3F) <= 59 && (time >> 11) <= 23);
}

bool validDate(std::uint16_t date) {
    const unsigned month = (date >> 5) & 0x0F;
    return date == 0 || ((date & 0x1F) >= 1 && month >= 1 && month <= 12);
}

bool plausibleEntry(EntryBytes e, std::uint32_t dataSectors, std::uint32_t clusterCount, bool emptyFiles = false) {
    const ByteView v(e);
    for (std::size_t i = 0; i < direntry::kNameBytes; ++i)
        if (!validNameByte(e[i], i == 0)) return false;
    const std::uint8_t attributes = e[direntry::kAttributes];
    const std::uint32_t cluster = DecodeDirEntry(e).FirstCluster;
    const bool emptyFile = emptyFiles && cluster == 0 && v.u32or0(direntry::kSize) == 0 && (attributes & kAttrFolder) == 0;
    if (attributes & kAttrVolumeLabel) {
        if (cluster != 0) return false;
    } else if (!emptyFile && (cluster < 2 || cluster > std::uint64_t(clusterCount) + 1)) {
        return false;
    }
    if (attributes & 0xC0) return false;
    if (v.u32or0(direntry::kSize) / 512 > dataSectors) return false;
    return validTime(v.u16or0(direntry::kWriteTime)) && validTime(v.u16or0(direntry::kCreateTime)) &&
           validDate(v.u16or0(direntry::kWriteDate)) && validDate(v.u16or0(direntry::kCreateDate)) &&
           validDate(v.u16or0(direntry::kAccessDate));
}

std::uint32_t entryCount(std::size_t length, std::uint8_t type) {
    switch (type) {
    case ftFat32: return static_cast<std::uint32_t>(length / 4);
    case ftFat16: return static_cast<std::uint32_t>(length / 2);
    default: return static_cast<std::uint32_t>(length * 2 / 3);  // whole 12-bit entries only
    }
}

// The links of the walk below that continue their predecessor, without its duplicate rule,
// which can only turn a sector down. The lost-drive search puts every sector of a disk through
// this test: most sectors fail here, decoded in place without the walk's sorted copy.
template <std::uint8_t Type>
std::uint32_t countRuns(std::span<const std::uint8_t> buffer, std::uint32_t start, std::uint32_t entries) {
    const std::uint8_t* b = buffer.data();
    std::uint32_t previous = 0, runs = 0;
    for (std::uint32_t j = start; j < entries; ++j) {
        std::uint32_t value, lastUsed, lastBad;
        if constexpr (Type == ftFat32) {
            const std::uint8_t* p = b + std::size_t(j) * 4;
            value = (std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                     std::uint32_t(p[3]) << 24) & 0x0FFFFFFFu;
            lastUsed = 0x0FFFFFF0u, lastBad = 0x0FFFFFF7u;
        } else if constexpr (Type == ftFat16) {
            const std::uint8_t* p = b + std::size_t(j) * 2;
            value = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
            lastUsed = 0xFFF0u, lastBad = 0xFFF7u;
        } else {
            const std::size_t at = std::size_t(j) + j / 2;
            // A word that does not lie wholly inside the buffer reads as 0, as the walk's does.
            const std::uint32_t word = at + 1 < buffer.size() ? std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 : 0u;
            value = (j & 1) ? word >> 4 : word & 0xFFFu;
            lastUsed = 0xFF0u, lastBad = 0xFF7u;
        }
        if (value == 0 || (value > lastUsed && value <= lastBad)) continue;  // free, bad
        if (value > lastBad) {                                              // end of a chain
            previous = 0;
            continue;
        }
        if (value == previous + 1) ++runs;
        previous = value;
    }
    return runs;
}

// A bound on the links that continue their predecessor, for turning most sectors down before
// the walk. A link at j continues the walk's previous link only if entry j is 1 (after an end,
// or at the start), or entry j-1 is a link that j continues, or entry j-1 is free or bad (the
// walk then remembers a link further back). Counting those positions needs no walk: it is one
// pass of independent compares over the decoded entries, which the compiler vectorises.
constexpr std::size_t kMostBoundBytes = 8192;

template <class T, std::uint32_t LastUsed, std::uint32_t LastBad>
#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif
std::uint32_t linkBound(const T* a, std::uint32_t n) {
    std::uint32_t hits = a[0] == 1;
    for (std::uint32_t j = 1; j < n; ++j) {
        const T p = a[j - 1], v = a[j];
        // A wrapped p + 1 only adds to the bound.
        hits += static_cast<std::uint32_t>((v == T(p + 1)) | (v == 1) | (p == 0) |
                                           (T(p - T(LastUsed + 1)) < T(LastBad - LastUsed)));
    }
    return hits;
}

#if defined(__GNUC__) && !defined(__clang__)
__attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#endif
std::uint32_t runBound(std::span<const std::uint8_t> buffer, std::uint8_t type, std::uint32_t start,
                       std::uint32_t entries) {
    if (buffer.size() > kMostBoundBytes || entries <= start) return UINT32_MAX;
    const std::uint8_t* b = buffer.data();
    const std::uint32_t n = entries - start;
    if (type == ftFat32) {
        std::array<std::uint32_t, kMostBoundBytes / 4> a;
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint8_t* q = b + std::size_t(start + j) * 4;
            a[j] = (std::uint32_t(q[0]) | std::uint32_t(q[1]) << 8 | std::uint32_t(q[2]) << 16 |
                    std::uint32_t(q[3]) << 24) & 0x0FFFFFFFu;
        }
        return linkBound<std::uint32_t, 0x0FFFFFF0u, 0x0FFFFFF7u>(a.data(), n);
    }
    std::array<std::uint16_t, kMostBoundBytes * 2 / 3 + 2> a;
    if (type == ftFat16) {
        for (std::uint32_t j = 0; j < n; ++j) {
            const std::uint8_t* q = b + std::size_t(start + j) * 2;
            a[j] = static_cast<std::uint16_t>(q[0] | q[1] << 8);
        }
        return linkBound<std::uint16_t, 0xFFF0u, 0xFFF7u>(a.data(), n);
    }
    // FAT12: two entries in three bytes; entries from 0, the walk's start is 0 or 2 (even).
    std::array<std::uint16_t, kMostBoundBytes * 2 / 3 + 2> all;
    const std::uint32_t pairs = static_cast<std::uint32_t>(buffer.size() / 3);
    for (std::uint32_t k = 0; k < pairs; ++k) {
        const std::uint8_t* q = b + std::size_t(k) * 3;
        all[2 * k] = static_cast<std::uint16_t>(q[0] | (q[1] & 0x0F) << 8);
        all[2 * k + 1] = static_cast<std::uint16_t>(q[1] >> 4 | q[2] << 4);
    }
    for (std::uint32_t j = 2 * pairs; j < entries; ++j) {
        // A word that does not lie wholly inside the buffer reads as 0, as the walk's does.
        const std::size_t at = std::size_t(j) + j / 2;
        const std::uint32_t word = at + 1 < buffer.size() ? std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 : 0u;
        all[j] = static_cast<std::uint16_t>((j & 1) ? word >> 4 : word & 0xFFFu);
    }
    return linkBound<std::uint16_t, 0xFF0u, 0xFF7u>(all.data() + start, n);
}

std::uint32_t runsOf(std::span<const std::uint8_t> buffer, std::uint8_t type, std::uint32_t start,
                     std::uint32_t entries) {
    switch (type) {
    case ftFat32: return countRuns<ftFat32>(buffer, start, entries);
    case ftFat16: return countRuns<ftFat16>(buffer, start, entries);
    default: return countRuns<ftFat12>(buffer, start, entries);
    }
}

// Eight bytes at a time and without an early exit, so that the compiler vectorises it.
bool allZero(std::span<const std::uint8_t> buffer) {
    std::uint64_t bits = 0;
    std::size_t at = 0;
    for (; at + 8 <= buffer.size(); at += 8) {
        std::uint64_t word;
        std::memcpy(&word, buffer.data() + at, 8);
        bits |= word;
    }
    for (; at < buffer.size(); ++at) bits |= buffer[at];
    return bits == 0;
}

// The walk of one FAT type over the sector; true with Match filled when it looks like one.
bool looksLikeFatOf(std::span<const std::uint8_t> buffer, std::uint8_t type, FatSectorMatch& match) {
    const bool first = IsMediaEntry(buffer, type);
    const std::uint32_t entries = entryCount(buffer.size(), type);
    const std::uint32_t start = first ? 2 : 0;
    if (entries <= start) return false;
    if (runBound(buffer, type, start, entries) < kFewestRuns) return false;
    if (runsOf(buffer, type, start, entries) < kFewestRuns) return false;
    std::vector<std::uint32_t> values(entries - start);
    for (std::uint32_t j = start; j < entries; ++j)
        values[j - start] = GetBufferFatEntry(buffer, static_cast<std::uint32_t>(buffer.size()), j, type);
    // Sorted, so that the copies of a value are counted by two binary searches.
    std::vector<std::uint32_t> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    std::uint32_t previous = 0, runs = 0, max = 0;
    for (const std::uint32_t value : values) {
        const TFatEntryClass cls = ClassifyFatEntry(type, value);
        if (cls == feEnd) {
            previous = 0;
        } else if (cls == feUsed) {
            // The same link many times over is a pattern in other data, not a FAT.
            const auto [from, to] = std::equal_range(sorted.begin(), sorted.end(), value);
            const auto same = std::distance(from, to) - 1;
            if (same > static_cast<std::ptrdiff_t>(kMostDuplicates)) return false;
            max = std::max(max, value);
            if (value == previous + 1) ++runs;
            previous = value;
        }
    }
    if (runs < kFewestRuns) return false;
    match = {max, type, first};
    return true;
}

}  // namespace

bool IsBootSector(std::span<const std::uint8_t> Sector) {
    const ByteView v(Sector);
    const auto bytesPerSector = v.u16le(fatboot::kBytesPerSector.at);
    // An NTFS boot sector has the same jump, signature and sector size; its OEM name tells it.
    if (v.hasAscii(fatboot::kOemName.at, "NTFS")) return false;
    return v.u16or0(fatboot::kSignature.at) == fatboot::kSignatureValue && v.u8or0(fatboot::kJump.at) == 0xEB &&
           bytesPerSector &&
           (*bytesPerSector == 512 || *bytesPerSector == 1024 || *bytesPerSector == 2048 ||
            *bytesPerSector == 4096 || *bytesPerSector == 8192);
}

std::uint16_t BackupBootSectorField(std::span<const std::uint8_t> Sector) {
    const ByteView v(Sector);
    if (!HasFat32Form(v)) return 0;
    const std::uint16_t backup = v.u16or0(fatboot::kBackupBootSector.at), reserved = v.u16or0(fatboot::kReservedSectors.at);
    return backup >= 1 && backup < reserved ? backup : 0;
}

bool NextBufferEntry(std::span<const std::uint8_t> Buffer, std::span<std::uint8_t, kDirEntryBytes> Entry,
                     std::uint16_t& Index) {
    const std::size_t at = std::size_t(Index) * kDirEntryBytes;
    if (Buffer.size() < at + kDirEntryBytes) return false;
    std::copy_n(Buffer.begin() + static_cast<std::ptrdiff_t>(at), kDirEntryBytes, Entry.begin());
    ++Index;
    return true;
}

bool CheckDirectoryEntries(std::span<const std::uint8_t> Buffer, std::uint32_t DataSectors,
                           std::uint32_t ClusterCount) {
    std::array<std::uint8_t, kDirEntryBytes> entry{};
    std::uint16_t index = 0;
    bool inLongName = false;
    for (std::size_t n = 1; n <= kEntriesTested; ++n) {
        if (!NextBufferEntry(Buffer, entry, index)) return false;
        if (n == 1 && entry[0] == 0) return false;
        // Only a run that starts with its last piece (bit 0x40) is taken on trust.
        if (IsLongNamePiece(entry) && ((entry[0] & kLongNameFirst) != 0 || inLongName)) {
            inLongName = true;
            continue;
        }
        inLongName = false;
        if (!plausibleEntry(entry, DataSectors, ClusterCount)) return false;
    }
    return true;
}

std::size_t CheckFolderEntriesToEnd(std::span<const std::uint8_t> Buffer, std::uint32_t DataSectors,
                                    std::uint32_t ClusterCount, bool MayStartInLongName) {
    // A live run of long-name pieces counts its ordinals down to 1 under one checksum; a run
    // that breaks this is not what a file system wrote. Deleted pieces have lost their ordinal.
    std::optional<LongNameRun> run;
    std::size_t count = 0;
    for (std::size_t at = 0; at + kDirEntryBytes <= Buffer.size(); at += kDirEntryBytes, ++count) {
        const EntryBytes entry = Buffer.subspan(at).first<kDirEntryBytes>();
        if (IsEndOfFolder(entry)) break;
        if (IsLongNamePiece(entry)) {
            const bool starts = (entry[0] & kLongNameFirst) != 0;
            const bool continues = run || (count == 0 && MayStartInLongName);
            if (!starts && !continues) return 0;
            if (!ContinuesLongNameRun(starts ? std::nullopt : run, entry)) return 0;
            run = LongNameRun{LongNameChecksum(entry), PieceOrdinal(entry)};
            continue;
        }
        if (run && !IsDeletedEntry(entry) && run->Ordinal > 1) return 0;  // a live run cut short
        run.reset();
        if (!plausibleEntry(entry, DataSectors, ClusterCount, true)) return 0;
    }
    return count;
}

bool ContinuesLongNameRun(const std::optional<LongNameRun>& Before, EntryBytes Piece) {
    if (IsDeletedEntry(Piece)) return !Before || Before->Checksum == LongNameChecksum(Piece);
    const std::uint8_t ordinal = PieceOrdinal(Piece);
    if (ordinal == 0 || ordinal > kMostLongNamePieces || Piece[direntry::kCase] != 0) return false;
    if ((Piece[0] & kLongNameFirst) != 0) return true;
    // A piece inside a run: one less than the piece before, under its checksum. A cluster
    // that starts inside a run it cannot see is judged on its own pieces.
    return !Before || (Before->Checksum == LongNameChecksum(Piece) && (Before->Ordinal == 0 || Before->Ordinal == ordinal + 1));
}

bool IsVolumeLabelEntry(EntryBytes Entry) {
    const ByteView v(Entry);
    return Entry[direntry::kAttributes] != kAttrLongName && (Entry[direntry::kAttributes] & kAttrVolumeLabel) != 0 &&
           v.u16or0(direntry::kClusterHigh) == 0 && v.u16or0(direntry::kClusterLow) == 0 && (Entry[0] & 0x40) != 0;
}

bool BufferHasSingleVolumeLabel(std::span<const std::uint8_t> Buffer) {
    bool seen = false;
    for (std::size_t at = 0; at + kDirEntryBytes <= Buffer.size(); at += kDirEntryBytes) {
        if (!IsVolumeLabelEntry(Buffer.subspan(at).first<kDirEntryBytes>())) continue;
        if (seen) return false;
        seen = true;
    }
    return seen;
}

bool IsMediaEntry(std::span<const std::uint8_t> Buffer, std::uint8_t FatType) {
    const ByteView v(Buffer);
    for (const std::uint8_t media : kMediaBytes) {
        switch (FatType) {
        case ftFat12:
            if (v.u16le(0) && (*v.u16le(0) & 0xFFF) == (0xF00u | media)) return true;
            break;
        case ftFat16:
            if (v.u16le(0) == (0xFF00u | media)) return true;
            break;
        case ftFat32:
            if (v.u32le(0) == (0x0FFFFF00u | media)) return true;
            break;
        default: return false;
        }
    }
    return false;
}

std::uint32_t GetBufferFatEntry(std::span<const std::uint8_t> Buffer, std::uint32_t Default, std::uint32_t Index,
                                std::uint8_t FatType) {
    if (FatType < ftFat12 || FatType > ftFat32) return Default;
    const std::uint64_t within = FatType == ftFat12   ? std::uint64_t(Index) + Index / 2
                                 : FatType == ftFat16 ? std::uint64_t(Index) * 2
                                                      : std::uint64_t(Index) * 4;
    if (within >= Buffer.size()) return 0;
    return DecodeFatEntry(FatType, Index, Buffer, static_cast<std::uint32_t>(within));
}

bool IsFatSector(std::span<const std::uint8_t> Buffer, FatSectorMatch& Match) {
    // Free entries only: no type has a link there.
    if (allZero(Buffer)) return false;
    for (const std::uint8_t type : {ftFat32, ftFat16, ftFat12})
        if (looksLikeFatOf(Buffer, type, Match)) return true;
    return false;
}

}  // namespace tarvik::fat
