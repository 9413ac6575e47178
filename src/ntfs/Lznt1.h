// LZNT1, the compression of NTFS's compressed attributes. A compression unit (16 clusters)
// that saves at least a cluster is stored as a stream of chunks, each standing for 4096
// bytes of the file:
//
//   Chunk header   Bits  | Meaning
//                  0-11  | chunk data length - 1 (the bytes after the header)
//                  12-14 | signature, 3 (not checked: some writers leave it 0)
//                  15    | 1: the data is compressed; 0: it is the 4096 bytes as they are
//   A header of 0, or the end of the input, ends the stream.
//
//   Compressed data: groups of a flag byte and 8 items; flag bit i (from bit 0) tells item i:
//     0  one literal byte
//     1  a u16 back reference; with p bytes of this chunk already out, the high
//        (4 + bits of (p - 1), at least 4 + 0) bits hold offset - 1, the rest length - 3
//        (so the split moves from 4/12 to 12/4 as p grows from 16 to 4096).
//
// A chunk that yields less than 4096 bytes is followed by zeros to its 4096 bytes, and the
// unit by zeros after the stream's end, as the file system reads them.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace tarvik::ntfs {

inline constexpr std::size_t kLznt1ChunkBytes = 4096;

// Decompresses one unit's stream into `out` (the unit, every byte of it written). False with
// the reason in *error when the data is corrupt: a chunk past the input's end, a reference
// before the chunk's start, or output past the unit. Never reads or writes out of bounds,
// and ends after at most one pass over the input.
bool DecompressLznt1(std::span<const std::uint8_t> in, std::span<std::uint8_t> out, std::string* error);

}  // namespace tarvik::ntfs
