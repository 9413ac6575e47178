// The data runs (mapping pairs) of a non-resident attribute: where its clusters lie.
//
//   Non-resident attribute   Offset | Size | Meaning
//                            0x20   | u16  | offset of the run list in the attribute
//                            0x30   | u64  | data size in bytes
//
//   Each run                 Bytes  | Meaning
//                            1      | header: low nibble L length bytes, high nibble O offset bytes
//                            L      | run length in clusters, unsigned
//                            O      | first cluster relative to the previous run's, signed
//                                   | (the first run's is taken as unsigned, from cluster 0)
//
// A header byte of 0 ends the list. A run without offset bytes, or with the offset 0, is
// sparse: no clusters on disk, zeros.
#pragma once

#include "util/ByteView.h"

#include <cstdint>
#include <vector>

namespace tarvik::ntfs {

struct DataRun {
    std::uint64_t lcn = 0;       // first cluster on the volume; 0 for a sparse run
    std::uint64_t clusters = 0;  // length
    bool sparse = false;
    bool operator==(const DataRun&) const = default;
};

struct DataRunList {
    // False when the list runs past the attribute's end before its 0 byte, or a run is
    // malformed (more than 8 length or offset bytes, a cluster number below 0 or past 2^64).
    bool ok = false;
    std::vector<DataRun> runs;
};

// Decodes the run list of a non-resident attribute (the attribute's bytes, header included).
DataRunList DecodeDataRuns(const ByteView& attribute);

// The same for a run list that starts at `at` and ends with the view.
DataRunList DecodeDataRunsAt(const ByteView& bytes, std::size_t at);

}  // namespace tarvik::ntfs
