// The attributes of a record that the deleted-file scan looks at, found in one walk over the
// record rather than one walk for each: each is the first of its kind, as AttributeIn and the
// data stream lookups (DataStreams.h) choose it.
#pragma once

#include <cstdint>
#include <span>

namespace tarvik::ntfs {

struct RecordAttributes {
    std::span<const std::uint8_t> standardInformation;
    std::span<const std::uint8_t> fileName;     // the first outside the DOS-only name space
    std::span<const std::uint8_t> unnamedData;
    bool namedData = false;      // a named data attribute (a stream) is there
    bool attributeList = false;  // some attributes live in extension records
};

RecordAttributes AttributesOf(std::span<const std::uint8_t> record);

}  // namespace tarvik::ntfs
