/*
 * Builds the sectors of a whole GUID partition table in memory. The entry array is filled and
 * checksummed first. Then each header is made pointing at its own array and at its twin, sealed
 * with its own CRC32, and stored with both array copies in a map keyed by sector number.
 * ResealGptHeader lets a test alter a header and make its checksum match again.
 */
#include "GptTestSupport.h"

#include "util/ByteView.h"

#include <zlib.h>

namespace tarvik::test {

namespace {

constexpr std::uint32_t kEntries = 128, kEntryBytes = 128;
// 128 entries of 128 bytes fill 32 sectors.
constexpr std::uint64_t kArraySectors = kEntries * kEntryBytes / 512;

std::uint32_t crcOf(const std::uint8_t* data, std::size_t size) {
    // This is zlib's crc32, started from zlib's own initial value.
    return static_cast<std::uint32_t>(::crc32(::crc32(0L, Z_NULL, 0), data, static_cast<uInt>(size)));
}

std::vector<std::uint8_t> header(std::uint64_t my, std::uint64_t other, std::uint64_t array, std::uint32_t arrayCrc,
                                 std::uint64_t total) {
    std::vector<std::uint8_t> h(512, 0);
    std::copy_n("EFI PART", 8, h.begin());
    putLE(h, 0x08, 0x00010000, 4);
    putLE(h, 0x0C, 92, 4);
    putLE(h, 0x18, my, 8);
    putLE(h, 0x20, other, 8);
    // The first and last usable sectors lie between the two arrays. For a 1000-sector disk they
    // are 34 and 966, because the backup array takes 967..998 and the backup header 999.
    putLE(h, 0x28, 2 + kArraySectors, 8);
    putLE(h, 0x30, total - 2 - kArraySectors, 8);
    putLE(h, 0x48, array, 8);
    putLE(h, 0x50, kEntries, 4);
    putLE(h, 0x54, kEntryBytes, 4);
    putLE(h, 0x58, arrayCrc, 4);
    ResealGptHeader(h);
    return h;
}

}  // namespace

void ResealGptHeader(std::vector<std::uint8_t>& sector) {
    // The CRC field is zeroed before hashing because the checksum covers the first 92 header bytes
    // with that field counted as zero.
    putLE(sector, 0x10, 0, 4);
    putLE(sector, 0x10, crcOf(sector.data(), 92), 4);
}

std::map<std::uint64_t, std::vector<std::uint8_t>> GptSectors(std::uint64_t total,
                                                              const std::vector<GptTestEntry>& entries) {
    // The array has room for 128 entries only, so entries must not hold more.
    std::vector<std::uint8_t> array(kEntries * kEntryBytes, 0);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::size_t at = i * kEntryBytes;
        std::copy(entries[i].type.begin(), entries[i].type.end(), array.begin() + static_cast<std::ptrdiff_t>(at));
        array[at + 0x10] = static_cast<std::uint8_t>(i + 1);  // a unique GUID of sorts
        putLE(array, at + 0x20, entries[i].first, 8);
        putLE(array, at + 0x28, entries[i].last, 8);
        // Names are stored as UTF-16LE by setting the low byte of each character, at most 36
        // characters.
        for (std::size_t c = 0; c < entries[i].name.size() && c < 36; ++c)
            array[at + 0x38 + 2 * c] = static_cast<std::uint8_t>(entries[i].name[c]);
    }
    const std::uint32_t arrayCrc = crcOf(array.data(), array.size());
    std::map<std::uint64_t, std::vector<std::uint8_t>> sectors;
    std::vector<std::uint8_t> mbr(512, 0);
    mbr[0x1BE + 4] = 0xEE;
    putLE(mbr, 0x1BE + 8, 1, 4);
    // The protective entry covers the disk after sector 0, capped at the largest 32-bit count.
    putLE(mbr, 0x1BE + 12, total - 1 > 0xFFFFFFFF ? 0xFFFFFFFF : total - 1, 4);
    putLE(mbr, 0x1FE, 0xAA55, 2);
    sectors[0] = mbr;
    sectors[1] = header(1, total - 1, 2, arrayCrc, total);
    // The backup header points back at the primary at sector 1, and its array ends just before it.
    sectors[total - 1] = header(total - 1, 1, total - 1 - kArraySectors, arrayCrc, total);
    for (std::uint64_t s = 0; s < kArraySectors; ++s) {
        std::vector<std::uint8_t> part(array.begin() + static_cast<std::ptrdiff_t>(s * 512),
                                       array.begin() + static_cast<std::ptrdiff_t>((s + 1) * 512));
        sectors[2 + s] = part;
        sectors[total - 1 - kArraySectors + s] = part;
    }
    return sectors;
}

}  // namespace tarvik::test
