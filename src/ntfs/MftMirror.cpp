/*
 * Reads an early MFT record at boot.mftOffset + index × record size and checks its fixups. When
 * the read or the check fails and the index is below kMirroredRecords, it tries the same record in
 * $MFTMirr instead.
 */
#include "ntfs/MftMirror.h"

#include "ntfs/Fixups.h"

namespace tarvik::ntfs {

EarlyRecord ReadEarlyRecord(platform::ByteSource& volume, const NtfsBootInfo& boot, std::uint64_t index) {
    const std::uint32_t size = boot.geometry.RecordSize;
    EarlyRecord record;
    record.bytes.resize(size);
    record.position = boot.mftOffset + index * size;
    record.status = volume.readAt(record.position, record.bytes);
    std::size_t fault = 0;
    if (record.status && ApplyFixups(record.bytes, &fault)) return record;
    if (record.status) record.faultAt = record.position + fault;
    // A mirror at the MFT's own position would only repeat the failed read.
    if (index < kMirroredRecords && boot.mftMirrorOffset != boot.mftOffset) {
        // Zeroes what the failed fixups check left behind before the mirror's copy is read into
        // the same buffer.
        record.bytes.assign(size, 0);
        const std::uint64_t mirror = boot.mftMirrorOffset + index * size;
        if (volume.readAt(mirror, record.bytes) && ApplyFixups(record.bytes)) {
            record.fromMirror = true;
            record.position = mirror;
            return record;
        }
    }
    record.bytes.clear();
    return record;
}

}  // namespace tarvik::ntfs
