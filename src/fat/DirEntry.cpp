// The directory entry decoder and the 8.3 name.
#include "fat/DirEntry.h"

#include "util/ByteView.h"
#include "util/Utf.h"

#include <vector>

namespace tarvik::fat {

DirEntryFields DecodeDirEntry(EntryBytes entry) {
    const ByteView v(entry);
    DirEntryFields f;
    f.Attributes = v.u8or0(direntry::kAttributes);
    // High word 0x0001 and low word 0x0002 give cluster 0x00010002 (65538); on FAT12/16 the high
    // word is normally 0.
    f.FirstCluster = (std::uint32_t(v.u16or0(direntry::kClusterHigh)) << 16) | v.u16or0(direntry::kClusterLow);
    f.Time = v.u16or0(direntry::kWriteTime);
    f.Date = v.u16or0(direntry::kWriteDate);
    f.AccessDate = v.u16or0(direntry::kAccessDate);
    f.Size = v.u32or0(direntry::kSize);
    return f;
}

// Attribute 0x0F with a nonzero cluster-low word is not a long-name piece and is read as a short
// entry.
bool IsLongNamePiece(EntryBytes entry) {
    return entry[direntry::kAttributes] == kAttrLongName && entry[direntry::kClusterLow] == 0 &&
           entry[direntry::kClusterLow + 1] == 0;
}

std::uint8_t ShortNameChecksum(EntryBytes entry) {
    std::uint8_t sum = 0;
    // Each step rotates the sum right by one bit, then adds the byte. Byte 0 counts as stored, so
    // a 0xE5 marker changes the sum.
    for (std::size_t i = 0; i < direntry::kNameBytes; ++i) sum = static_cast<std::uint8_t>(((sum & 1) << 7) + (sum >> 1) + entry[i]);
    return sum;
}

std::array<std::uint16_t, kLongNameUnits> LongNameUnits(EntryBytes entry) {
    // Two bytes per unit, low byte first, over the three ranges in the header table.
    static constexpr std::array<std::uint8_t, kLongNameUnits> kOffsets{1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
    std::array<std::uint16_t, kLongNameUnits> units{};
    for (std::size_t i = 0; i < kLongNameUnits; ++i)
        units[i] = static_cast<std::uint16_t>(entry[kOffsets[i]] | (entry[kOffsets[i] + 1u] << 8));
    return units;
}

std::string FormatShortName(EntryBytes entry) {
    const bool marker = entry[0] == kDeletedMarker;
    std::vector<std::uint8_t> base, extension;
    // The marker byte is skipped here and added back raw below.
    for (std::size_t i = marker ? 1 : 0; i < direntry::kNameBytes; ++i) {
        std::uint8_t c = entry[i];
        if (c == ' ') continue;
        // Indexes below 8 are the base and the rest are the extension, so each part has its own
        // case bit.
        const std::uint8_t lowerBit = i < direntry::kBaseBytes ? kLowerCaseBase : kLowerCaseExtension;
        if ((entry[direntry::kCase] & lowerBit) != 0 && c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c + ('a' - 'A'));
        (i < direntry::kBaseBytes ? base : extension).push_back(c);
    }
    // Kept outside the code page 437 decoding so DisplayName still finds the byte 0xE5.
    std::string name = marker ? std::string(1, static_cast<char>(kDeletedMarker)) : std::string();
    name += cp437ToUtf8(base);
    if (!extension.empty()) name += "." + cp437ToUtf8(extension);
    return name;
}

std::string FormatLabelName(EntryBytes entry) {
    const bool marker = entry[0] == kDeletedMarker;
    // Inner blanks are kept, unlike FormatShortName, which drops every blank.
    std::vector<std::uint8_t> label(entry.begin() + (marker ? 1 : 0), entry.begin() + direntry::kNameBytes);
    while (!label.empty() && label.back() == ' ') label.pop_back();
    return (marker ? std::string(1, static_cast<char>(kDeletedMarker)) : std::string()) + cp437ToUtf8(label);
}

}  // namespace tarvik::fat
