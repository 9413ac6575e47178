#include "platform/OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvik::platform {

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (error) *error = "cannot create " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    return std::unique_ptr<OutputFile>(new OutputFile(fd, path));
}

OutputFile::~OutputFile() {
    if (fd_ >= 0) ::close(fd_);
}

bool OutputFile::fail(const char* what, int err, std::string* error) {
    if (error) *error = std::string(what) + " " + path_ + ": " + std::strerror(err);
    return false;
}

bool OutputFile::write(std::span<const std::uint8_t> bytes, std::string* error) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write", n < 0 ? errno : EIO, error);
        done += static_cast<std::size_t>(n);
    }
    size_ += bytes.size();
    if (!bytes.empty()) endsInHole_ = false;
    return true;
}

bool OutputFile::writeZeros(std::uint64_t count, std::string* error) {
    static const std::vector<std::uint8_t> zeros(1 << 16, 0);
    if (count < zeros.size()) return write({zeros.data(), static_cast<std::size_t>(count)}, error);
    if (count > static_cast<std::uint64_t>(INT64_MAX) - size_) return fail("cannot write", EFBIG, error);
    if (::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0) return fail("cannot write", errno, error);
    size_ += count;
    endsInHole_ = true;
    return true;
}

bool OutputFile::close(std::string* error) {
    if (fd_ >= 0 && endsInHole_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        const int err = errno;
        discard();
        return fail("cannot write", err, error);
    }
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) return fail("cannot write", errno, error);
    return true;
}

void OutputFile::discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    ::unlink(path_.c_str());
}

}  // namespace tarvik::platform
