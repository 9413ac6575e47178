// Rebuilds one deleted file from its MFT record: reads the record again at its byte
// position, makes sure it still describes a deleted file, and writes the content of its data
// attribute (the resident value, or the clusters of its data runs) to an output file.
//
//   $DATA   Offset | Size | Meaning
//           0x08   | u8   | 1: non-resident; anything else: resident
//           0x0C   | u16  | flags: 0x0001 compressed, 0x4000 encrypted
//           0x10   | u32  | resident: value length     0x14 | u16 | value offset
//           0x20   | u16  | non-resident: data runs    0x30 | u64 | data size
//           0x22   | u16  | compression unit: log2 of its clusters (4: 16 clusters)
//   $STANDARD_INFORMATION (at 0x18 of the attribute) 0x08 | u64 | modified; 0x18 | u64 | accessed
//
// The content is written run by run through a buffer of at most kCopyBytes, so a file of
// any size needs no more memory; sparse runs are written as zeros. A compressed attribute is
// read a compression unit at a time: a unit whose clusters are all on disk is stored as it
// is, one without any is zeros, and one with fewer holds an LZNT1 stream (Lznt1.h). The
// output is cut to the data size. Runs that cover less than the data size are damage (or a
// hostile record claiming terabytes): the file is written as far as they go and kept, and
// the outcome says it was cut short.
// A named stream is written the same way from its own data attribute.
// A record whose attribute list places later pieces of the runs in extension records is
// rebuilt from all the pieces (ExtensionData.h), when the MFT's layout is given. Encrypted
// data, and data whose clusters a live file has taken, are not written.
#pragma once

#include "ntfs/BootSector.h"
#include "ntfs/ClusterBitmap.h"
#include "ntfs/DataStreams.h"
#include "ntfs/MftLayout.h"
#include "platform/ByteSource.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace tarvik::ntfs {

enum class RecoverStatus {
    Written,
    NotARecord,     // the bytes at the position fail the record check
    NotDeleted,     // the record is in use again (or a directory) since the scan
    NoData,         // no data attribute in the record
    CorruptRuns,    // the data runs are malformed or run past the attribute's end
    CorruptData,    // a compressed unit does not decompress
    Encrypted,      // the data is encrypted
    ClustersReused, // a live file holds some of the data's clusters now
    ExtensionReused,// an extension record holding part of the runs belongs to another file now
    CutShort,       // written as far as the runs go, which is less than the data size; kept
    Stopped,        // the stop flag was raised while the file was written
    ReadError,      // the volume could not be read
    OutputError,    // the output file could not be created or written
};

struct RecoverOutcome {
    RecoverStatus status = RecoverStatus::Written;
    std::string reason;  // for the summary; "" when written
    bool ok() const { return status == RecoverStatus::Written; }
};

inline constexpr std::size_t kCopyBytes = 1 << 20;

struct RecoverContext {
    // Lets a record that continues in the MFT's next extent be read whole.
    const MftLayout* layout = nullptr;
    // Tells which clusters live files hold; without it reused clusters are not looked for.
    const ClusterBitmap* bitmap = nullptr;
    // The file gets the record's modification and access times.
    bool keepTimes = false;
    // Polled between the blocks of a file, so that stopping does not wait for a large one.
    const std::atomic<bool>* stop = nullptr;
    // A named stream of the file to write in place of its unnamed data; it is looked up by
    // its attribute id and name.
    const StreamRef* stream = nullptr;
};

// Recovers the file whose record lies at `position` into outputPath, which is created or
// replaced. A file that fails part-way is removed again, except one that was cut short.
RecoverOutcome RecoverRecord(platform::ByteSource& volume, std::uint64_t position, const TNtfsGeometry& geometry,
                             const std::string& outputPath, const RecoverContext& context);
inline RecoverOutcome RecoverRecord(platform::ByteSource& volume, std::uint64_t position,
                                    const TNtfsGeometry& geometry, const std::string& outputPath,
                                    const MftLayout* layout = nullptr) {
    return RecoverRecord(volume, position, geometry, outputPath, RecoverContext{layout, nullptr, false});
}

}  // namespace tarvik::ntfs
