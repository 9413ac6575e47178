// The update sequence check of an MFT record ("multi-sector fixups").
//
//   Offset | Size | Meaning
//   0x00   | 4    | signature "FILE"
//   0x04   | u16  | offset u of the update sequence array
//   0x06   | u16  | entries n in the array, the update sequence number included
//
// The last two bytes of every 512-byte block of the record hold the update sequence number;
// the array keeps the bytes they replaced, which are put back. The stride is 512 bytes
// whatever the volume's sector size: a 4,096-byte record on a disk of 4,096-byte sectors
// carries 8 of them (as ntfs-3g and mkntfs write and read it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace tarvik::ntfs {

inline constexpr std::size_t kFixupStride = 512;

// Checks and patches the record in place; false when it is not a valid record (on failure
// the buffer may be partly patched and is to be discarded), with *faultAt (when given) the
// offset in the record of what failed: the signature, the array's offset field, or the
// sector end whose bytes differ from the update sequence number.
bool ApplyFixups(std::span<std::uint8_t> record, std::size_t* faultAt = nullptr);

}  // namespace tarvik::ntfs
