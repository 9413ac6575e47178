// Visits the records of the MFT in index order, following its extents, and reading a chunk
// of records at a time rather than one read per record: a scan of a volume with a million
// records then costs some fifteen thousand reads. 64 KiB chunks measured twice as fast as
// 256 KiB ones, and those faster than 1 MiB ones: the kernel copies each read into a buffer
// that stays in the processor's cache.
#pragma once

#include "ntfs/MftLayout.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <functional>
#include <span>

namespace tarvik::ntfs {

struct MftRecordVisit {
    std::uint64_t index = 0;
    std::uint64_t position = 0;       // of the record's first byte on the volume
    std::span<std::uint8_t> bytes;    // the record as read (fixups not applied), changeable
    bool readable = false;            // false: the read failed and bytes hold nothing useful
};

// Returns false to stop the walk.
using MftVisitor = std::function<bool(const MftRecordVisit&)>;

inline constexpr std::size_t kMftChunkBytes = 1 << 16;

// Visits records firstIndex .. end, where end is the record count or the last record that
// lies on the volume, whichever is smaller. A chunk that cannot be read is read again record
// by record, so one bad sector costs only the records in it. Returns the records visited.
std::uint64_t WalkMftRecords(platform::ByteSource& volume, const MftLayout& layout, std::uint64_t firstIndex,
                             const MftVisitor& visit);

// The index past the last record the walk visits.
std::uint64_t WalkEnd(const platform::ByteSource& volume, const MftLayout& layout);

}  // namespace tarvik::ntfs
