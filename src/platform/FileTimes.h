// The access and modification times that saved files and folders get from what they were
// recovered from. A time left out stays as writing made it.
#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace tarvik::platform {

struct FileTimes {
    std::optional<timespec> accessed;
    std::optional<timespec> modified;
    bool any() const { return accessed || modified; }
};

// On an open file (its descriptor), so the times reach the file written whatever its name
// is by now. False with "cannot set the times of PATH: reason" in *error.
bool SetFileTimes(int fd, const std::string& path, const FileTimes& times, std::string* error);
// On the folder or file at path itself; a symbolic link there gets them, not what it leads to.
bool SetPathTimes(const std::string& path, const FileTimes& times, std::string* error);

}  // namespace tarvik::platform
