/*
 * Decodes an attribute list value into its entries, stepping by each entry's own length. The walk
 * stops at the first entry that is shorter than the fixed part or runs past the value.
 */
#include "ntfs/AttributeList.h"

#include "util/Utf.h"

namespace tarvik::ntfs {

namespace {
constexpr std::size_t kFixedPart = 0x1A;
constexpr std::uint64_t kRecordNumberMask = (std::uint64_t{1} << 48) - 1;
}  // namespace

std::vector<AttributeListEntry> DecodeAttributeList(const ByteView& value) {
    std::vector<AttributeListEntry> entries;
    std::size_t at = 0;
    while (value.contains(at, kFixedPart)) {
        const std::size_t length = value.u16or0(at + 0x04);
        // A length of 0 would never move at forward. A length past the value would make the reads
        // leave the value, so either case ends the walk.
        if (length < kFixedPart || !value.contains(at, length)) break;
        AttributeListEntry e;
        e.type = value.u32or0(at);
        e.named = value.u8or0(at + 0x06) != 0;
        // The name as far as it lies inside its entry.
        if (e.named)
            e.name = utf16leBytesToUtf8(
                value.sub(at, length).sub(value.u8or0(at + 0x07), 2 * std::size_t{value.u8or0(at + 0x06)}).bytes());
        e.firstVcn = value.u64or0(at + 0x08);
        // One u64 holds both parts. For example, 0x0003000000000025 gives record 0x25 and sequence
        // 3.
        e.record = value.u64or0(at + 0x10) & kRecordNumberMask;
        e.sequence = static_cast<std::uint16_t>(value.u64or0(at + 0x10) >> 48);
        entries.push_back(e);
        at += length;
    }
    return entries;
}

}  // namespace tarvik::ntfs
