// The data attributes ($DATA, 0x80) of a record: the unnamed one holds the file's content,
// each named one a stream of its own ("file.txt:stream"), with its own size and its own
// data, resident or in runs.
//
//   $DATA header   Offset | Size | Meaning
//                  0x09   | u8   | name length in UTF-16 code units (0: the unnamed data)
//                  0x0A   | u16  | offset of the name, from the attribute's start
//                  0x0E   | u16  | attribute id, unique within the record
//
// NTFS keeps a record's attributes ordered by type and then by name, so the unnamed data
// comes first; a damaged or crafted record may break that order, and the unnamed data is
// then still told apart by its name length.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik::ntfs {

struct NamedDataStream {
    std::uint16_t attributeId = 0;
    std::string name;                  // UTF-8, as read from disk (not yet safe as a file name)
    std::vector<std::uint8_t> attribute;  // the attribute's bytes, header included
};

// A copy of the record's unnamed data attribute; empty when it has none.
std::vector<std::uint8_t> FindUnnamedData(std::span<const std::uint8_t> record);
// The same bytes in place.
std::span<const std::uint8_t> UnnamedDataIn(std::span<const std::uint8_t> record);

// The record's named data attributes in record order (at most kMaxStreams of them).
std::vector<NamedDataStream> NamedDataStreams(std::span<const std::uint8_t> record);

// A copy of the named data attribute with this id, when its name is still `name`; empty
// otherwise (the record was reused and holds other streams now).
std::vector<std::uint8_t> FindNamedData(std::span<const std::uint8_t> record, std::uint16_t attributeId,
                                        const std::string& name);
// The same bytes in place.
std::span<const std::uint8_t> NamedDataIn(std::span<const std::uint8_t> record, std::uint16_t attributeId,
                                          const std::string& name);

inline constexpr std::size_t kMaxStreams = 256;

// One named stream as the list and the recovery know it: which attribute of the record,
// and the file name it is saved under (StreamFileNames.h).
struct StreamRef {
    std::uint16_t attributeId = 0;
    std::string name;      // UTF-8, from disk
    std::string saveName;  // safe as a file name
    bool operator==(const StreamRef&) const = default;
};

}  // namespace tarvik::ntfs
