// The boot sector a volume opens from. NTFS keeps a copy of it in the volume's last sector
// (at the total-sector count from the start): when the first sector is zeroed, overwritten or
// unreadable, that copy still gives the geometry.
#pragma once

#include "platform/ByteSource.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvik::ntfs {

struct BootSectorRead {
    std::vector<std::uint8_t> bytes;  // 512; the first sector's (zeros when unreadable) unless the copy is used
    platform::ReadStatus status;      // of the first sector's read
    std::optional<std::uint64_t> copyOffset;  // where the copy was read, when it is used
};

// The first sector when it holds a usable NTFS geometry; otherwise the copy in the volume's
// last sector, when that one holds a usable geometry whose volume ends just there.
BootSectorRead ReadBootSectorOrCopy(platform::ByteSource& volume);

}  // namespace tarvik::ntfs
