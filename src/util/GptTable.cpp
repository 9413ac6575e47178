/*
 * Finds a disk's partitions from its GUID partition table through a caller's sector reader.
 * ReadGpt takes the primary header at sector 1 via readHeaderAt, which is DecodeGptHeader plus a
 * check that the header names its own sector. readIntactArray then reads the entry array that
 * header points to and checks its CRC, and DecodeGptEntries turns the array into partitions. If
 * either step fails, the same steps run on each candidate backup header in turn.
 */
#include "util/GptTable.h"

#include "util/Utf.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>

namespace tarvik {

namespace {

// The 92-byte minimum ends just after the entries CRC at 0x58.
constexpr std::size_t kHeaderSizeAt = 0x0C;
constexpr std::size_t kHeaderCrcAt = 0x10;
constexpr std::size_t kMyLbaAt = 0x18;
constexpr std::size_t kAlternateLbaAt = 0x20;
constexpr std::size_t kEntriesLbaAt = 0x48;
constexpr std::size_t kEntryCountAt = 0x50;
constexpr std::size_t kEntryBytesAt = 0x54;
constexpr std::size_t kEntriesCrcAt = 0x58;
constexpr std::uint32_t kSmallestHeader = 92;

constexpr std::size_t kEntryFirstLbaAt = 0x20;
constexpr std::size_t kEntryLastLbaAt = 0x28;
constexpr std::size_t kEntryNameAt = 0x38;
constexpr std::size_t kEntryNameBytes = 72;
constexpr std::uint32_t kSmallestEntry = 128;

std::uint32_t crc32Of(std::span<const std::uint8_t> bytes) {
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes at most a uInt per call; the arrays read here are far smaller.
    crc = ::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size()));
    return static_cast<std::uint32_t>(crc);
}

// Stops at the first NUL unit or at the end of the 72-byte field, whichever comes first.
std::string nameOf(ByteView entry) {
    const ByteView field = entry.sub(kEntryNameAt, kEntryNameBytes);
    std::size_t units = 0;
    while (field.contains(units * 2, 2) && field.u16or0(units * 2) != 0) ++units;
    return utf16leBytesToUtf8(field.bytes().first(units * 2));
}

// Reads the array a header points to and checks it.
std::optional<std::vector<std::uint8_t>> readIntactArray(const GptSectorReader& read, const GptHeader& header,
                                                         std::uint64_t totalSectors, std::uint32_t sectorBytes) {
    // Whole sectors are read, then cut back to the array: 33 entries of 128 bytes (4224) are read
    // as 9 sectors of 512 and resized to 4224, so the CRC covers the array alone.
    const std::uint64_t sectors = (header.arrayBytes() + sectorBytes - 1) / sectorBytes;
    // Subtracting rather than adding keeps an entries LBA near 2^64 from wrapping past the disk's
    // end.
    if (header.entriesLba >= totalSectors || totalSectors - header.entriesLba < sectors) return std::nullopt;
    std::vector<std::uint8_t> bytes(sectors * sectorBytes);
    if (!read(header.entriesLba, bytes)) return std::nullopt;
    bytes.resize(header.arrayBytes());
    if (!GptEntriesIntact(header, ByteView(bytes, header.entriesLba * sectorBytes))) return std::nullopt;
    return bytes;
}

std::optional<GptHeader> readHeaderAt(const GptSectorReader& read, std::uint64_t lba, std::uint32_t sectorBytes) {
    std::vector<std::uint8_t> sector(sectorBytes);
    if (!read(lba, sector)) return std::nullopt;
    auto header = DecodeGptHeader(ByteView(sector, lba * sectorBytes));
    // A header found at a different sector from the one it names is rejected.
    if (!header || header->myLba != lba) return std::nullopt;
    return header;
}

}  // namespace

std::optional<GptHeader> DecodeGptHeader(ByteView sector) {
    if (!sector.hasAscii(0, "EFI PART")) return std::nullopt;
    const std::uint32_t size = sector.u32or0(kHeaderSizeAt);
    if (size < kSmallestHeader || !sector.contains(0, size)) return std::nullopt;
    // The CRC is computed with its own field zeroed.
    std::vector<std::uint8_t> copy(sector.bytes().begin(), sector.bytes().begin() + size);
    putLE(copy, kHeaderCrcAt, 0, 4);
    if (crc32Of(copy) != sector.u32or0(kHeaderCrcAt)) return std::nullopt;

    GptHeader h;
    h.myLba = sector.u64or0(kMyLbaAt);
    h.alternateLba = sector.u64or0(kAlternateLbaAt);
    h.entriesLba = sector.u64or0(kEntriesLbaAt);
    h.entryCount = sector.u32or0(kEntryCountAt);
    h.entryBytes = sector.u32or0(kEntryBytesAt);
    h.entriesCrc = sector.u32or0(kEntriesCrcAt);
    // The entry size must be a power of two of at least 128: 128 and 256 pass, and 192 fails
    // because 192 & 191 is 128.
    const bool entrySizeValid = h.entryBytes >= kSmallestEntry && (h.entryBytes & (h.entryBytes - 1)) == 0;
    if (!entrySizeValid || h.arrayBytes() > kGptMostArrayBytes) return std::nullopt;
    return h;
}

bool GptEntriesIntact(const GptHeader& header, ByteView entries) {
    if (!entries.contains(0, header.arrayBytes())) return false;
    return crc32Of(entries.bytes().first(header.arrayBytes())) == header.entriesCrc;
}

std::vector<GptPartition> DecodeGptEntries(const GptHeader& header, ByteView entries) {
    std::vector<GptPartition> out;
    for (std::uint32_t i = 0; i < header.entryCount; ++i) {
        const std::size_t at = std::size_t{i} * header.entryBytes;
        // A buffer shorter than the declared array ends the walk, and the entries before that
        // point are still returned.
        if (!entries.contains(at, header.entryBytes)) break;
        const ByteView entry = entries.sub(at, header.entryBytes);
        GptPartition p;
        // Set before any skip, so it stays the entry's position in the array.
        p.entryIndex = i;
        std::copy_n(entry.bytes().begin(), p.type.size(), p.type.begin());
        if (p.type == GptGuid{}) continue;
        p.firstLba = entry.u64or0(kEntryFirstLbaAt);
        p.lastLba = entry.u64or0(kEntryLastLbaAt);
        if (p.lastLba < p.firstLba) continue;
        p.name = nameOf(entry);
        out.push_back(std::move(p));
    }
    return out;
}

std::string GptGuidText(const GptGuid& g) {
    // 36 characters plus the NUL. The first three groups print byte-reversed, so stored bytes 00
    // 01 02 03 open the text as 03020100.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", g[3],
                  g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]);
    return text;
}

std::optional<GptLayout> ReadGpt(const GptSectorReader& read, std::uint64_t totalSectors, std::uint32_t sectorBytes) {
    // Under 3 sectors there is no room for sector 0, the header and a backup after it, and a
    // sector under 92 bytes cannot hold a header.
    if (totalSectors < 3 || sectorBytes < kSmallestHeader) return std::nullopt;
    const auto primary = readHeaderAt(read, 1, sectorBytes);
    // A primary whose array fails its CRC still falls through, and its alternate LBA is tried
    // first.
    if (primary)
        if (auto array = readIntactArray(read, *primary, totalSectors, sectorBytes))
            return GptLayout{false, DecodeGptEntries(*primary, ByteView(*array))};
    // The backup sits where the primary says, or (the primary being unreadable) at the end.
    std::vector<std::uint64_t> backupAt;
    // On a disk of 1000 sectors, an alternate of 999 gives one candidate, an alternate of 500
    // gives 500 then 999, and an unreadable primary gives 999 alone.
    if (primary && primary->alternateLba > 1 && primary->alternateLba < totalSectors)
        backupAt.push_back(primary->alternateLba);
    if (backupAt.empty() || backupAt.front() != totalSectors - 1) backupAt.push_back(totalSectors - 1);
    for (const std::uint64_t lba : backupAt) {
        const auto backup = readHeaderAt(read, lba, sectorBytes);
        if (!backup) continue;
        if (auto array = readIntactArray(read, *backup, totalSectors, sectorBytes))
            return GptLayout{true, DecodeGptEntries(*backup, ByteView(*array))};
    }
    return std::nullopt;
}

}  // namespace tarvik
