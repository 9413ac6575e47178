// The MFT's first records, read through $MFTMirr where the MFT's own copy is damaged: the
// mirror holds records 0 to 3 ($MFT, $MFTMirr, $LogFile, $Volume), so a volume whose record 0
// was overwritten still gives the MFT's runs.
#pragma once

#include "ntfs/BootSector.h"
#include "platform/ByteSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik::ntfs {

inline constexpr std::uint64_t kMirroredRecords = 4;

struct EarlyRecord {
    std::vector<std::uint8_t> bytes;  // fixups applied; empty when neither copy is valid
    bool fromMirror = false;
    platform::ReadStatus status;  // of the read of the MFT's own copy
    std::uint64_t position = 0;   // where the bytes were read: the MFT's copy, or the mirror's
    // Where the MFT's own copy failed its fixups check, on the volume; none when it passed or
    // was not read.
    std::optional<std::uint64_t> faultAt;
};

// Record `index` of the MFT at the boot sector's position, checked with ApplyFixups; for
// records below kMirroredRecords the mirror's copy when the MFT's own cannot be read or is
// not valid.
EarlyRecord ReadEarlyRecord(platform::ByteSource& volume, const NtfsBootInfo& boot, std::uint64_t index);

}  // namespace tarvik::ntfs
