// The tests that tell what a sector holds when no structure of its volume can be trusted: a
// boot sector, a FAT sector, a plausible directory sector, a volume-label entry. Pure: each
// takes the bytes of one sector (or cluster) and answers; the analyser reads them.
//
// The fields they look at:
//   boot sector:     0 jump opcode EB | 11 u16 bytes per sector | 510 55 AA
//   FAT, entry 0:    the media byte in its low eight bits, every other bit set
//                    (FAT12 F?? masked to 12 bits, FAT16 FF??, FAT32 0FFFFF??)
//   directory entry: see DirEntry.h
#pragma once

#include "fat/DirEntry.h"

#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::fat {

// EB at 0, 55 AA at 510 and a sector size of 512 to 8192 bytes at 11; not an NTFS boot
// sector ("NTFS" at 3), which has all three.
bool IsBootSector(std::span<const std::uint8_t> Sector);

// The backup-sector field (u16 at 50) of a boot sector in FAT32 form: the volume sector b that
// holds a copy of the boot sector, when it lies inside the reserved sectors (u16 at 14),
// 1 <= b < reserved; 0 for any other boot sector.
std::uint16_t BackupBootSectorField(std::span<const std::uint8_t> Sector);

// Copies entry Index of Buffer into Entry and moves Index on; false past the buffer's end.
bool NextBufferEntry(std::span<const std::uint8_t> Buffer, std::span<std::uint8_t, kDirEntryBytes> Entry,
                     std::uint16_t& Index);

// The first 16 entries of Buffer could be those of a folder on a volume of DataSectors data
// sectors and ClusterCount clusters: names of valid characters, clusters on the volume, sizes
// that fit, valid times and dates; long-name pieces only in a run that starts properly.
bool CheckDirectoryEntries(std::span<const std::uint8_t> Buffer, std::uint32_t DataSectors,
                           std::uint32_t ClusterCount);

// The entries of a folder cluster up to its first end entry (byte 0 = 0) pass the entry rules
// of CheckDirectoryEntries, where a file without clusters (first cluster 0, size 0) passes as
// well, and live long-name runs count their ordinals down under one checksum to a short entry.
// With MayStartInLongName the cluster may open inside a run that began in the cluster before.
// Returns how many entries come before the end (all of Buffer's when none ends it); 0 when
// one fails or the first is an end entry.
std::size_t CheckFolderEntriesToEnd(std::span<const std::uint8_t> Buffer, std::uint32_t DataSectors,
                                    std::uint32_t ClusterCount, bool MayStartInLongName = false);

// Where a run of long-name pieces stands: its checksum and the ordinal of its last piece
// (0 when that piece was deleted and its ordinal lost).
struct LongNameRun {
    std::uint8_t Checksum = 0;
    std::uint8_t Ordinal = 0;
};
// Piece can follow Before (nothing: Piece opens the run or the run is not known): a live piece
// has an ordinal of 1 to 20 and, inside a run, the one below its predecessor's and its checksum.
bool ContinuesLongNameRun(const std::optional<LongNameRun>& Before, EntryBytes Piece);

// A label entry: not a long-name piece, the label attribute, no cluster, and byte 0 with bit
// 0x40 (letters have it), which keeps deleted and end entries out.
bool IsVolumeLabelEntry(EntryBytes Entry);
// Exactly one label entry among the Length div 32 entries of Buffer.
bool BufferHasSingleVolumeLabel(std::span<const std::uint8_t> Buffer);

// Entry 0 of a FAT of FatType (1, 2, 3) holds one of the accepted media bytes.
bool IsMediaEntry(std::span<const std::uint8_t> Buffer, std::uint8_t FatType);

// Entry Index of a buffer of FAT entries of FatType; Default for another type, 0 when the
// entry lies past the buffer.
std::uint32_t GetBufferFatEntry(std::span<const std::uint8_t> Buffer, std::uint32_t Default, std::uint32_t Index,
                                std::uint8_t FatType);

// What IsFatSector saw.
struct FatSectorMatch {
    std::uint32_t MaxCluster = 0;  // the largest link in the sector
    std::uint8_t FatType = 0;
    bool IsFirst = false;          // the sector starts a FAT (its entry 0 is a media entry)
};

// The sector holds FAT entries of one type (tried FAT32, FAT16, FAT12): more than 16 links
// that continue their predecessor, and no link value more than 5 times.
bool IsFatSector(std::span<const std::uint8_t> Buffer, FatSectorMatch& Match);

}  // namespace tarvik::fat
