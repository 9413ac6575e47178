/*
 * Applies FileTimes to a descriptor with futimens or to a path with utimensat, passing UTIME_OMIT
 * for any time left out so the kernel keeps that time as it is.
 */
#include "platform/FileTimes.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace tarvik::platform {

namespace {

void toUtime(const FileTimes& times, timespec (&both)[2]) {
    // UTIME_OMIT in tv_nsec tells the kernel to skip that time; tv_sec is then ignored.
    both[0] = times.accessed.value_or(timespec{0, UTIME_OMIT});
    both[1] = times.modified.value_or(timespec{0, UTIME_OMIT});
}

bool failed(const std::string& path, std::string* error) {
    // errno is read here, straight after the failing call.
    if (error) *error = "cannot set the times of " + path + ": " + std::strerror(errno);
    return false;
}

}  // namespace

bool SetFileTimes(int fd, const std::string& path, const FileTimes& times, std::string* error) {
    // Nothing to set: success without a system call.
    if (!times.any()) return true;
    timespec both[2];
    toUtime(times, both);
    return ::futimens(fd, both) == 0 || failed(path, error);
}

bool SetPathTimes(const std::string& path, const FileTimes& times, std::string* error) {
    if (!times.any()) return true;
    timespec both[2];
    toUtime(times, both);
    // AT_SYMLINK_NOFOLLOW sets the link's own times.
    return ::utimensat(AT_FDCWD, path.c_str(), both, AT_SYMLINK_NOFOLLOW) == 0 || failed(path, error);
}

}  // namespace tarvik::platform
