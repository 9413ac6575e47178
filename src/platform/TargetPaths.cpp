// lstat and mkdir for the save target.
#include "platform/TargetPaths.h"

#include "platform/ExaminedSources.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tarvik::platform {

PathKind pathKindOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return PathKind::Missing;
    if (S_ISLNK(st.st_mode)) return PathKind::Link;
    if (S_ISDIR(st.st_mode)) return PathKind::Directory;
    if (S_ISREG(st.st_mode)) return PathKind::File;
    return PathKind::Other;
}

bool makeFolder(const std::string& path, std::string* error) {
    if (const auto refusal = RefusalForTargetFolder(path)) {
        if (error) *error = *refusal;
        return false;
    }
    if (::mkdir(path.c_str(), 0755) == 0) return true;
    if (error) *error = std::strerror(errno);
    return false;
}

}  // namespace tarvik::platform
