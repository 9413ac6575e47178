#include "ntfs/MftMirror.h"

#include "ntfs/Fixups.h"

namespace tarvik::ntfs {

EarlyRecord ReadEarlyRecord(platform::ByteSource& volume, const NtfsBootInfo& boot, std::uint64_t index) {
    const std::uint32_t size = boot.geometry.RecordSize;
    EarlyRecord record;
    record.bytes.resize(size);
    record.status = volume.readAt(boot.mftOffset + index * size, record.bytes);
    if (record.status && ApplyFixups(record.bytes)) return record;
    if (index < kMirroredRecords && boot.mftMirrorOffset != boot.mftOffset) {
        record.bytes.assign(size, 0);
        if (volume.readAt(boot.mftMirrorOffset + index * size, record.bytes) && ApplyFixups(record.bytes)) {
            record.fromMirror = true;
            return record;
        }
    }
    record.bytes.clear();
    return record;
}

}  // namespace tarvik::ntfs
