/*
 * Decodes an exFAT directory's raw bytes into file entry sets and the root's special entries.
 * DecodeDirectory walks 32-byte entries until a type 00 entry or the view's end, and passes each
 * file entry (a deleted one only when asked) to decodeSet. decodeSet checks the set's shape, reads
 * the stream and name fields, and verifies the set checksum with EntrySetChecksum. A set that
 * decodeSet refuses costs only one entry of progress, so the walk goes on at the next entry.
 */
#include "exfat/EntrySets.h"

#include "util/Utf.h"

namespace tarvik::exfat {

namespace {

constexpr std::uint8_t kInUse = 0x80;
constexpr std::uint8_t kFile = 0x85, kStream = 0xC0, kName = 0xC1;
constexpr std::uint8_t kBitmap = 0x81, kUpcase = 0x82, kLabel = 0x83, kGuid = 0xA0;
// A set needs a stream and at least one name entry. Seventeen name entries of 15 units give 255
// units, which is the most the 8-bit name length can ask for, so 18 secondaries is the most a set
// can use.
constexpr std::uint8_t kLeastSecondaries = 2, kMostSecondaries = 18;
constexpr std::size_t kNameUnitsPerEntry = 15;

// Decodes the set whose file entry is at `at`; nullopt (and a problem) when it is no set.
std::optional<EntrySet> decodeSet(const ByteView& v, std::size_t at, bool inUse, std::vector<DirectoryContents::Problem>& problems) {
    const std::uint8_t count = v.u8or0(at + 1);
    if (count < kLeastSecondaries || count > kMostSecondaries) {
        problems.push_back({v.diskOffset(at), "a file entry with " + std::to_string(count) + " secondary entries"});
        return std::nullopt;
    }
    // A count of 2, for example, gives 3 × 32 = 96 bytes, the file entry included.
    const std::size_t bytes = (std::size_t(count) + 1) * kEntryBytes;
    if (!v.contains(at, bytes)) {
        problems.push_back({v.diskOffset(at), "a file entry set cut off by the directory's end"});
        return std::nullopt;
    }
    const std::uint8_t bit = inUse ? kInUse : 0;
    // The stream type must carry the same in-use bit as the file entry: C0 after a live entry, 40
    // after a deleted one.
    if (v.u8or0(at + kEntryBytes) != ((kStream & 0x7F) | bit)) {
        problems.push_back({v.diskOffset(at), "a file entry not followed by its stream extension"});
        return std::nullopt;
    }
    EntrySet s;
    s.position = v.diskOffset(at);
    s.inUse = inUse;
    s.attributes = v.u16or0(at + 4);
    s.created = DecodeExfatTime(v.u32or0(at + 8), v.u8or0(at + 20), v.u8or0(at + 22));
    s.modified = DecodeExfatTime(v.u32or0(at + 12), v.u8or0(at + 21), v.u8or0(at + 23));
    s.accessed = DecodeExfatTime(v.u32or0(at + 16), 0, v.u8or0(at + 24));
    const std::size_t st = at + kEntryBytes;
    s.streamFlags = v.u8or0(st + 1);
    const std::uint8_t nameLength = v.u8or0(st + 3);
    s.nameHash = v.u16or0(st + 4);
    s.validDataLength = v.u64or0(st + 8);
    s.firstCluster = v.u32or0(st + 20);
    s.dataLength = v.u64or0(st + 24);
    // The name entries follow the stream; other secondaries (vendor ones) are skipped.
    for (std::size_t k = 2; k <= count && s.nameUnits.size() < nameLength; ++k) {
        const std::size_t e = at + k * kEntryBytes;
        if (v.u8or0(e) != ((kName & 0x7F) | bit)) continue;
        for (std::size_t i = 0; i < kNameUnitsPerEntry && s.nameUnits.size() < nameLength; ++i)
            s.nameUnits.push_back(v.u16or0(e + 2 + 2 * i));
    }
    if (nameLength == 0 || s.nameUnits.size() < nameLength) {
        problems.push_back({v.diskOffset(at), "a file entry set without its whole name"});
        return std::nullopt;
    }
    s.name = utf16ToUtf8(s.nameUnits);
    // A deleted set was summed while in use: put the bits back before checking.
    std::vector<std::uint8_t> copy(v.bytes().begin() + static_cast<std::ptrdiff_t>(at),
                                   v.bytes().begin() + static_cast<std::ptrdiff_t>(at + bytes));
    // Setting bit 7 on every entry's type makes a deleted set sum as it did while live. For a live
    // set this changes nothing.
    for (std::size_t k = 0; k <= count; ++k) copy[k * kEntryBytes] |= kInUse;
    s.checksumOk = EntrySetChecksum(copy) == v.u16or0(at + 2);
    if (!s.checksumOk) problems.push_back({v.diskOffset(at), "the entry set of \"" + s.name + "\" fails its checksum"});
    return s;
}

}  // namespace

std::uint16_t EntrySetChecksum(std::span<const std::uint8_t> entries) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i == 2 || i == 3) continue;
        // A 16-bit rotate right by one, then the byte is added. Bytes 2 and 3 are skipped because
        // they hold the checksum itself.
        sum = static_cast<std::uint16_t>(((sum & 1) ? 0x8000 : 0) + (sum >> 1) + entries[i]);
    }
    return sum;
}

DirectoryContents DecodeDirectory(const ByteView& v, bool includeDeleted) {
    DirectoryContents out;
    // Only whole 32-byte entries are read. A partial tail ends the walk with `ended` left false.
    for (std::size_t at = 0; v.contains(at, kEntryBytes);) {
        const std::uint8_t type = v.u8or0(at);
        if (type == 0) {
            out.ended = true;
            break;
        }
        std::size_t step = kEntryBytes;
        if (type == kFile || (includeDeleted && type == (kFile & 0x7F))) {
            if (auto set = decodeSet(v, at, type == kFile, out.problems)) {
                // The step grows only for an accepted set. A refused one leaves the step at 32,
                // and its secondaries, which match no branch below, are then passed over one at a
                // time.
                step = (std::size_t(v.u8or0(at + 1)) + 1) * kEntryBytes;
                // A live set that fails its checksum is still listed (the driver that wrote it
                // may have erred); a deleted one too, as its bytes are all there is.
                out.sets.push_back(std::move(*set));
            }
        } else if (type == kBitmap) {
            // A bitmap entry has no checksum, so that field is 0. Every bitmap found is appended,
            // in order.
            out.bitmaps.push_back({v.u32or0(at + 20), v.u64or0(at + 24), 0, v.diskOffset(at)});
        } else if (type == kUpcase) {
            // A later up-case entry replaces an earlier one.
            out.upcase = DirectoryContents::Allocated{v.u32or0(at + 20), v.u64or0(at + 24), v.u32or0(at + 4), v.diskOffset(at)};
        } else if (type == kLabel) {
            // The label is capped at the 11 units its entry can hold, whatever the length byte
            // says.
            const std::size_t units = std::min<std::size_t>(v.u8or0(at + 1), 11);
            std::vector<std::uint16_t> label;
            for (std::size_t i = 0; i < units; ++i) label.push_back(v.u16or0(at + 2 + 2 * i));
            out.label = utf16ToUtf8(label);
        } else if (type == kGuid) {
            std::array<std::uint8_t, 16> g{};
            for (std::size_t i = 0; i < 16; ++i) g[i] = v.u8or0(at + 6 + i);
            out.guid = g;
        }
        at += step;
    }
    return out;
}

}  // namespace tarvik::exfat
