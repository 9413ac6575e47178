// Rebuilds one deleted file from its MFT record: reads the record again at its byte
// position, makes sure it still describes a deleted file, and writes the content of its data
// attribute (the resident value, or the clusters of its data runs) to an output file.
//
//   $DATA   Offset | Size | Meaning
//           0x08   | u8   | 1: non-resident; anything else: resident
//           0x10   | u32  | resident: value length     0x14 | u16 | value offset
//           0x20   | u16  | non-resident: data runs    0x30 | u64 | data size
//
// The content is written run by run through a buffer of at most kCopyBytes, so a file of
// any size needs no more memory; sparse runs are written as zeros. The output is cut to the
// data size, or continued with zeros to it when the runs cover less. Compressed and
// encrypted data are written as stored.
#pragma once

#include "ntfs/BootSector.h"
#include "ntfs/MftLayout.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <string>

namespace tarvik::ntfs {

enum class RecoverStatus {
    Written,
    NotARecord,     // the bytes at the position fail the record check
    NotDeleted,     // the record is in use again (or a directory) since the scan
    NoData,         // no data attribute in the record
    CorruptRuns,    // the data runs are malformed or run past the attribute's end
    ReadError,      // the volume could not be read
    OutputError,    // the output file could not be created or written
};

struct RecoverOutcome {
    RecoverStatus status = RecoverStatus::Written;
    std::string reason;  // for the summary; "" when written
    bool ok() const { return status == RecoverStatus::Written; }
};

inline constexpr std::size_t kCopyBytes = 1 << 20;

// Recovers the file whose record lies at `position` into outputPath, which is created or
// replaced. The layout, when given, lets a record that continues in the MFT's next extent
// be read whole. A file that fails part-way is removed again.
RecoverOutcome RecoverRecord(platform::ByteSource& volume, std::uint64_t position, const TNtfsGeometry& geometry,
                             const std::string& outputPath, const MftLayout* layout = nullptr);

}  // namespace tarvik::ntfs
