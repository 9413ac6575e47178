// The times a saved FAT file or folder gets from its directory entry: the write time and
// date as its modified time, the last access date (at midnight) as its access time.
//
// FAT stores local wall-clock time without a zone. It is read in this machine's local time
// zone (TZ), as mtools, the Linux vfat driver and The Sleuth Kit's fls read it, so a saved
// file shows the time the entry holds. A volume written in another zone is read right with
// that zone in TZ. A field the entry does not hold validly (no date, month 0, hour 24, ...,
// as lost items and damaged entries have) gives no time: that time stays the time of writing.
#pragma once

#include "platform/FileTimes.h"

#include <cstdint>
#include <ctime>
#include <optional>

namespace tarvik {

// The entry's time and date words as a time of this system; nullopt when either is invalid.
std::optional<timespec> FatLocalTime(std::uint16_t time, std::uint16_t date);

platform::FileTimes EntryFileTimes(std::uint16_t time, std::uint16_t date, std::uint16_t accessDate);

}  // namespace tarvik
