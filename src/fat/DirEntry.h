// One 32-byte FAT directory entry, decoded. Pure: no I/O.
//
// Offset | Size | Meaning
// 0      | 11   | short name: 8 bytes base, 3 bytes extension, blank-padded;
//        |      | byte 0: 0 ends the folder, 0xE5 marks a deleted entry
// 11     | 1    | attributes: 0x08 volume label, 0x10 folder; 0x0F a long-name entry
// 12     | 1    | case of the 8.3 name: 0x08 base in lower case, 0x10 extension in lower case
// 13     | 1    | creation time, 10 ms units (0..199); long-name entries: checksum byte
// 14     | 2    | creation time
// 16     | 2    | creation date
// 18     | 2    | last access date
// 20     | 2    | first cluster, high 16 bits
// 22     | 2    | write time
// 24     | 2    | write date
// 26     | 2    | first cluster, low 16 bits (0 in long-name entries)
// 28     | 4    | file size
//
// A long-name entry holds 13 UTF-16 units at bytes 1..10 (5), 14..25 (6) and 28..31 (2);
// byte 0 of the first entry of a run (the name's end) has bit 0x40 set.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace tarvik::fat {

inline constexpr std::size_t kDirEntryBytes = 32;

// Offsets of the fields in the table above.
namespace direntry {
inline constexpr std::size_t kName = 0, kNameBytes = 11, kBaseBytes = 8;
inline constexpr std::size_t kAttributes = 11;
inline constexpr std::size_t kCase = 12;
inline constexpr std::size_t kCreateTenths = 13, kChecksum = 13;
inline constexpr std::size_t kCreateTime = 14, kCreateDate = 16, kAccessDate = 18;
inline constexpr std::size_t kClusterHigh = 20;
inline constexpr std::size_t kWriteTime = 22, kWriteDate = 24;
inline constexpr std::size_t kClusterLow = 26;
inline constexpr std::size_t kSize = 28;
}  // namespace direntry

inline constexpr std::uint8_t kAttrVolumeLabel = 0x08;
inline constexpr std::uint8_t kAttrFolder = 0x10;
inline constexpr std::uint8_t kAttrLongName = 0x0F;
inline constexpr std::uint8_t kDeletedMarker = 0xE5;
inline constexpr std::uint8_t kLongNameFirst = 0x40;
inline constexpr std::uint8_t kLongNameOrdinal = 0x3F;  // the piece's number in its run, from 1
inline constexpr std::uint8_t kMostLongNamePieces = 20;  // 255 characters
inline constexpr std::size_t kLongNameUnits = 13;
inline constexpr std::uint8_t kLowerCaseBase = 0x08;
inline constexpr std::uint8_t kLowerCaseExtension = 0x10;

using EntryBytes = std::span<const std::uint8_t, kDirEntryBytes>;

struct DirEntryFields {
    std::uint8_t Attributes = 0;
    std::uint32_t FirstCluster = 0;  // (high << 16) | low on every FAT type
    std::uint16_t Time = 0;          // write time
    std::uint16_t Date = 0;          // write date
    std::uint16_t AccessDate = 0;    // last access date (no time of day)
    std::uint32_t Size = 0;
};

DirEntryFields DecodeDirEntry(EntryBytes entry);

inline bool IsEndOfFolder(EntryBytes entry) { return entry[0] == 0; }
inline bool IsDeletedEntry(EntryBytes entry) { return entry[0] == kDeletedMarker; }
// A long-name piece: the attribute byte 0x0F and first-cluster-low 0.
bool IsLongNamePiece(EntryBytes entry);
inline std::uint8_t LongNameChecksum(EntryBytes entry) { return entry[direntry::kChecksum]; }
// The piece's number in its run; 0 for a deleted piece, whose marker took the number's place.
inline std::uint8_t PieceOrdinal(EntryBytes entry) { return IsDeletedEntry(entry) ? 0 : entry[0] & kLongNameOrdinal; }
// The checksum that the long-name pieces of this short entry carry.
std::uint8_t ShortNameChecksum(EntryBytes entry);
// The piece's 13 units in name order.
std::array<std::uint16_t, kLongNameUnits> LongNameUnits(EntryBytes entry);

// The 8.3 name as text: every blank dropped wherever it stands, base + "." + extension when
// the extension is not empty. Bytes above 0x7F decode from code page 437, except the deleted
// marker 0xE5 in byte 0, which stays the raw byte 0xE5 so that DisplayName can replace it.
// The case bits of byte 12 turn the ASCII letters of base or extension to lower case, as the
// systems that wrote them show the name ("readme.txt" is stored so, without a long name);
// nothing else changes case, and a leading 0x05 is not translated.
std::string FormatShortName(EntryBytes entry);

// The 11 name bytes of a volume-label entry as the label reads: blanks inside kept, trailing
// ones dropped, code page 437, no extension dot; the deleted marker stays as in
// FormatShortName.
std::string FormatLabelName(EntryBytes entry);

}  // namespace tarvik::fat
