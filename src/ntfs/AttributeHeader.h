// The header that starts every attribute of an MFT record: its offsets, named once for every
// reader of attributes (and for the test images that write them).
//
//   Offset | Size | Meaning
//   0x00   | u32  | type; 0xFFFFFFFF ends the list
//   0x04   | u32  | total length, header included
//   0x08   | u8   | 0 resident, 1 non-resident
//   0x09   | u8   | name length in UTF-16 units (0: unnamed)
//   0x0A   | u16  | offset of the name
//   0x0C   | u16  | flags: 0x0001 compressed, 0x4000 encrypted, 0x8000 sparse
//   0x0E   | u16  | attribute id, unique within the record
//   resident:
//   0x10   | u32  | value length
//   0x14   | u16  | value offset
//   non-resident:
//   0x10   | u64  | first VCN (pieces in extension records start later)
//   0x18   | u64  | last VCN
//   0x20   | u16  | offset of the data runs
//   0x22   | u16  | compression unit: 2^n clusters (compressed data)
//   0x28   | u64  | allocated size in bytes
//   0x30   | u64  | data size in bytes
//   0x38   | u64  | initialised size in bytes
#pragma once

#include "util/ByteView.h"

#include <cstddef>
#include <cstdint>

namespace tarvik::ntfs::attr {

inline constexpr std::size_t kType = 0x00;
inline constexpr std::size_t kLength = 0x04;
inline constexpr std::size_t kNonResident = 0x08;
inline constexpr std::size_t kNameLength = 0x09;
inline constexpr std::size_t kNameOffset = 0x0A;
inline constexpr std::size_t kFlags = 0x0C;
inline constexpr std::size_t kId = 0x0E;
// Resident attributes.
inline constexpr std::size_t kValueLength = 0x10;
inline constexpr std::size_t kValueOffset = 0x14;
// Non-resident attributes.
inline constexpr std::size_t kFirstVcn = 0x10;
inline constexpr std::size_t kLastVcn = 0x18;
inline constexpr std::size_t kRunsOffset = 0x20;
inline constexpr std::size_t kCompressionUnit = 0x22;
inline constexpr std::size_t kAllocatedSize = 0x28;
inline constexpr std::size_t kDataSize = 0x30;
inline constexpr std::size_t kInitializedSize = 0x38;

// The byte at kNonResident of a non-resident attribute.
inline constexpr std::uint8_t kIsNonResident = 1;
// Bits of the flags at kFlags.
inline constexpr std::uint16_t kCompressed = 0x0001, kEncrypted = 0x4000, kSparse = 0x8000;

// The value of a resident attribute, cut to what the attribute holds.
inline ByteView ResidentValue(const ByteView& attribute) {
    return attribute.sub(attribute.u16or0(kValueOffset), attribute.u32or0(kValueLength));
}

}  // namespace tarvik::ntfs::attr
