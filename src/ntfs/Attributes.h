// Attributes inside an MFT record; the attribute header's layout is in AttributeHeader.h.
//
//   Record header      0x14   | u16  | offset of the first attribute
//                      0x16   | u16  | flags: bit 0 in use, bit 1 directory
#pragma once

#include "ntfs/AttributeHeader.h"
#include "util/ByteView.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tarvik::ntfs {

enum AttributeType : std::uint32_t {
    atStandardInformation = 0x10,
    atFileName = 0x30,
    atVolumeName = 0x60,
    atData = 0x80,
    atEnd = 0xFFFFFFFF,
};

// Name spaces of a file name attribute (byte 0x59).
enum FileNameSpace : std::uint8_t { nsPosix = 0, nsWin32 = 1, nsDos = 2, nsWin32AndDos = 3 };

inline constexpr std::size_t kRecordFirstAttribute = 0x14;
inline constexpr std::size_t kRecordFlags = 0x16;
inline constexpr std::uint16_t kRecordIsDirectory = 0x0002;

// Calls visit(type, attribute) for each attribute of a record (it starts with "FILE") or of a
// run of attributes, in order, until it returns false. The walk ends at the end marker, a
// zero length or the buffer's end; an attribute reaching past the buffer is cut to it.
template <class Visit>
void ForEachAttribute(std::span<const std::uint8_t> buffer, Visit visit) {
    const ByteView view(buffer);
    // Offsets within a record are 16-bit, and every step moves forward, so the walk ends.
    std::size_t at = view.hasAscii(0, "FILE") ? view.u16or0(kRecordFirstAttribute) : 0;
    while (view.contains(at, 8)) {
        const std::uint32_t type = *view.u32le(at + attr::kType);
        const std::uint32_t length = *view.u32le(at + attr::kLength);
        if (type == atEnd || length == 0) break;
        if (!visit(type, view.sub(at, length))) return;
        if (length > buffer.size() - at) break;
        at += length;
    }
}

// Whether a file name attribute is in the DOS-only (or an unknown) name space, which the
// lists pass over: the file has a long name beside it.
bool IsDosOnlyName(const ByteView& fileNameAttribute);

// A copy of the first attribute of the wanted type (as many bytes as its length says, fewer
// where the buffer ends first); empty when there is none. With skipDosNames a file name
// attribute in the DOS-only (or an unknown) name space is passed over. The buffer is a
// record (it starts with "FILE") or a run of attributes.
std::vector<std::uint8_t> FindAttribute(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                        bool skipDosNames);
// The same bytes in place, for the scan, which looks at every record and keeps nothing of most.
std::span<const std::uint8_t> AttributeIn(std::span<const std::uint8_t> buffer, std::uint32_t type, bool skipDosNames);
// Where in the buffer that attribute starts, for messages that name its place on the disk.
std::optional<std::size_t> FindAttributeAt(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                           bool skipDosNames);

}  // namespace tarvik::ntfs
