// The attribute list ($ATTRIBUTE_LIST, type 0x20) of a record whose attributes do not fit
// in it: where each attribute, or each piece of a long one, lives. The MFT's own data
// attribute is split this way once the MFT has more extents than record 0 can hold.
//
//   Entry   Offset | Size | Meaning
//           0x00   | u32  | attribute type
//           0x04   | u16  | entry length
//           0x06   | u8   | name length (UTF-16 units); 0 for the unnamed data
//           0x07   | u8   | offset of the name in the entry
//           0x08   | u64  | first VCN of the piece
//           0x10   | u64  | record holding it (low 48 bits: record number, high 16: sequence)
#pragma once

#include "util/ByteView.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::ntfs {

inline constexpr std::uint32_t kAttributeListType = 0x20;

struct AttributeListEntry {
    std::uint32_t type = 0;
    std::uint64_t firstVcn = 0;
    std::uint64_t record = 0;
    std::uint16_t sequence = 0;  // of that record when the list was written
    bool named = false;
    std::string name;  // UTF-8; a named stream's pieces are told apart by it
};

// The entries of an attribute list's value; the walk ends at the value's end, at an entry
// that does not fit, or at an entry length below the fixed part (a corrupt list).
std::vector<AttributeListEntry> DecodeAttributeList(const ByteView& value);

}  // namespace tarvik::ntfs
