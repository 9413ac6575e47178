// --lost on the FAT commands: the lost-data search over the whole volume or --clusters, with a
// progress bar on a terminal and Ctrl+C, before the command works on the Lost tree.
#pragma once

#include "cli/FatSource.h"

#include <string>

namespace tarvik::cli {

// Runs the search on source.drive as from.lost says; its summary goes to standard error.
// False when --clusters is wrong (source.openFailure 2) or Ctrl+C ended it (source.openFailure 130).
bool RunLostSearch(const std::string& command, const FatSourceOptions& from, FatSource& source);

}  // namespace tarvik::cli
