// The pieces of a file's data attribute that its attribute list places in extension records:
// a file with more runs than its record holds keeps the first piece (VCN 0, with the data
// size) in its base record and the later ones in other records.
//
//   Extension record   Offset | Size | Meaning
//                      0x10   | u16  | sequence number (raised when the record is freed)
//                      0x16   | u16  | flags: bit 0 in use
//                      0x20   | u64  | base record reference (low 48 bits: record number)
//   $DATA piece        0x10   | u64  | first VCN of the piece
//   Attribute list entries: see AttributeList.h.
//
// A deleted file's extension records are deleted with it. One that is in use again, names
// another base record, or has a sequence number that the list's reference does not match
// (its own, or the one before its free) belongs to another file now: the file cannot be rebuilt.
#pragma once

#include "ntfs/DataRuns.h"
#include "ntfs/MftLayout.h"
#include "ntfs/Recoverability.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tarvik::ntfs {

struct GatheredRuns {
    Unrecoverable why = Unrecoverable::None;
    std::string detail;  // for the summary, when not None
    DataRunList runs;
    bool fromList = false;  // the record has an attribute list
};

// The runs of the unnamed data attribute (or of the named stream `streamName`, when not
// empty) in VCN order: the base piece's runs (`baseRuns`), followed by those of the pieces
// in the extension records the base record's attribute list names. Without an attribute
// list, or with no piece elsewhere, the base runs as they are.
GatheredRuns GatherDataRuns(platform::ByteSource& volume, const MftLayout& layout,
                            std::span<const std::uint8_t> baseRecord, std::uint64_t baseNumber,
                            const DataRunList& baseRuns, const std::string& streamName = {});

// The file name attribute (outside the DOS name space) that the base record's attribute list
// places in one of its extension records, still deleted with it; empty when there is none. A
// file with many names or many pieces may keep none of its names in the base record.
std::vector<std::uint8_t> FileNameFromExtensions(platform::ByteSource& volume, const MftLayout& layout,
                                                 std::span<const std::uint8_t> baseRecord, std::uint64_t baseNumber);

}  // namespace tarvik::ntfs
