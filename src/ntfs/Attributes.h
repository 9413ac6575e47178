// Attributes inside an MFT record; the attribute header's layout is in AttributeHeader.h.
//
//   Record header      0x14   | u16  | offset of the first attribute
//                      0x16   | u16  | flags: bit 0 in use, bit 1 directory
#pragma once

#include "ntfs/AttributeHeader.h"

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

// A copy of the first attribute of the wanted type (as many bytes as its length says, fewer
// where the buffer ends first); empty when there is none. With skipDosNames a file name
// attribute in the DOS-only (or an unknown) name space is passed over. The buffer is a
// record (it starts with "FILE") or a run of attributes.
std::vector<std::uint8_t> FindAttribute(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                        bool skipDosNames);
// Where in the buffer that attribute starts, for messages that name its place on the disk.
std::optional<std::size_t> FindAttributeAt(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                           bool skipDosNames);

}  // namespace tarvik::ntfs
