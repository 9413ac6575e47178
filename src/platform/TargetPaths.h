// What lies at a path of the folder the user saves into, and making folders there. Nothing
// here follows a symbolic link at the last component: a link is reported as a link, so that
// saving never writes through one that a previous run or another program left behind.
#pragma once

#include <string>

namespace tarvik::platform {

enum class PathKind { Missing, Directory, File, Link, Other };

PathKind pathKindOf(const std::string& path);
// Creates one folder (mode 0755 before the umask), never on the disk being examined; false
// with the reason in *error.
bool makeFolder(const std::string& path, std::string* error);

}  // namespace tarvik::platform
