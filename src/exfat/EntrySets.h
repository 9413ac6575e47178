// exFAT directory entries: 32-byte entries whose first byte is the type; bit 7 of the type
// says the entry is in use, so a deleted file keeps its whole entry set with that bit clear.
//
// File entry (85; 05 deleted)            Stream extension (C0; 40 deleted)
//   1  | 1 | secondary count (2..18)     1  | 1 | flags: bit 0 allocation possible, bit 1 no FAT chain
//   2  | 2 | set checksum                3  | 1 | name length (UTF-16 units)
//   4  | 2 | attributes (10 folder)      4  | 2 | name hash
//   8  | 4 | created                     8  | 8 | valid data length
//   12 | 4 | modified                    20 | 4 | first cluster
//   16 | 4 | accessed                    24 | 8 | data length
//   20 | 1 | created, 10 ms units
//   21 | 1 | modified, 10 ms units       File name (C1; 41 deleted)
//   22 | 1 | created, UTC offset           2  | 30 | 15 UTF-16 units
//   23 | 1 | modified, UTC offset
//   24 | 1 | accessed, UTC offset
//
// Primary entries without a set: 81 allocation bitmap (1: flags, 20: first cluster,
// 24: length), 82 up-case table (4: checksum, 20, 24), 83 volume label (1: length in units,
// 2: 11 UTF-16 units), A0 volume GUID (1: secondary count, 2: set checksum, 6: 16 bytes).
// Type 00 ends the directory.
#pragma once

#include "exfat/ExfatTime.h"
#include "util/ByteView.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::exfat {

inline constexpr std::size_t kEntryBytes = 32;
inline constexpr std::uint16_t kAttrFolder = 0x10;
inline constexpr std::uint8_t kStreamNoFatChain = 0x02;

// A file or folder: its file entry, stream extension and name.
struct EntrySet {
    std::uint64_t position = 0;  // byte of its file entry, by the view's origin
    bool inUse = true;
    bool checksumOk = true;      // the set checksum matches (for a deleted set: with its in-use bits put back)
    std::uint16_t attributes = 0;
    ExfatTime created, modified, accessed;
    std::uint8_t streamFlags = 0;
    std::uint16_t nameHash = 0;
    std::uint64_t validDataLength = 0;
    std::uint32_t firstCluster = 0;
    std::uint64_t dataLength = 0;
    std::vector<std::uint16_t> nameUnits;
    std::string name;  // UTF-8

    bool folder() const { return (attributes & kAttrFolder) != 0; }
    bool noFatChain() const { return (streamFlags & kStreamNoFatChain) != 0; }
};

// What one directory holds besides its files: the root's special entries.
struct DirectoryContents {
    std::vector<EntrySet> sets;
    std::optional<std::string> label;
    std::optional<std::array<std::uint8_t, 16>> guid;
    struct Allocated {
        std::uint32_t firstCluster = 0;
        std::uint64_t length = 0;
        std::uint32_t checksum = 0;  // the up-case table's
        std::uint64_t position = 0;  // byte of its entry, as EntrySet::position
    };
    std::vector<Allocated> bitmaps;  // by the order found (bitmap 0, then 1 with two FATs)
    std::optional<Allocated> upcase;
    // Entries that did not make a set (a secondary without its primary, a set cut short or
    // of the wrong shape), with where and why, for the log.
    struct Problem {
        std::uint64_t position = 0;  // byte of the file entry, as EntrySet::position
        std::string what;
    };
    std::vector<Problem> problems;
    bool ended = false;  // an entry of type 00 was met
};

// The set checksum over a set's entries (bytes 2 and 3 of the first left out).
std::uint16_t EntrySetChecksum(std::span<const std::uint8_t> entries);

// Decodes the entries of a directory's bytes up to its end entry; deleted sets only with
// includeDeleted. Sets whose shape is wrong are passed over and named in problems.
DirectoryContents DecodeDirectory(const ByteView& bytes, bool includeDeleted);

}  // namespace tarvik::exfat
