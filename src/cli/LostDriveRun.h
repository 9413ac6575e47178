// The lost-drive search as the commands run it (find-drives, and --find-drives of drives, ls,
// save, cat, find): over the range of --sectors, every sector of the source by default,
// through the read-ahead cache, with a progress bar on a terminal; Ctrl+C ends it, keeping
// what it found. The drives found are appended to the drive list, so --drive N reaches them.
#pragma once

#include "cli/Commands.h"
#include "devices/LostDriveSearch.h"

#include <optional>
#include <string>

namespace tarvik {
class TDevice;
class TDriveList;
class TCustomDrive;
}

namespace tarvik::cli {

// Null when the range cannot be used (*error says why). A sector that could not be read is
// named on standard error.
std::optional<TLostDriveSearchResult> RunLostDriveSearch(TDevice& device, TDriveList& drives, const std::string& source,
                                                         const std::string& sectors, std::string* error);

// The exit code a search's end gives a command: 130 interrupted, 1 a sector could not be
// read, otherwise 0.
int ExitCodeOf(const TLostDriveSearchResult& result);

// "boot sector", "backup boot sector" (a FAT32 volume opened through its backup copy, whose
// primary is gone) or "rebuilt": how the search found a drive.
const char* HowFound(const TCustomDrive& drive);

}  // namespace tarvik::cli
