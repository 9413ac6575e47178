// Attributes inside an MFT record.
//
//   Attribute header   Offset | Size | Meaning
//                      0x00   | u32  | type; 0xFFFFFFFF ends the list
//                      0x04   | u32  | total length, header included
//                      0x08   | u8   | 0 resident, 1 non-resident
//                      0x0C   | u16  | flags: 0x0001 compressed, 0x4000 encrypted, 0x8000 sparse
//   resident           0x10   | u32  | value length;   0x14 | u16 | value offset
//   non-resident       0x10   | u64  | first VCN;      0x18 | u64 | last VCN
//                      0x20   | u16  | data runs offset; 0x30 | u64 | data size
//
//   Record header      0x14   | u16  | offset of the first attribute
//                      0x16   | u16  | flags: bit 0 in use, bit 1 directory
#pragma once

#include <cstdint>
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

}  // namespace tarvik::ntfs
