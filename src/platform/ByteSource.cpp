/*
 * Implements the byte sources. read() turns readAt into a vector that comes back empty on any
 * failure. FileSource reads its descriptor with pread, which carries its own offset rather than
 * moving a shared file position. MemorySource and SliceSource check bounds before copying or
 * forwarding. openSingleFileSource opens without blocking, uses fstat to find the size and sector
 * size, restores blocking reads and hands the descriptor to a FileSource, which closes it.
 */
#include "platform/ByteSource.h"

#include "platform/ExaminedSources.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvik::platform {

std::string ReadStatus::describe() const {
    if (ok()) return "ok";
    // A source's own reason takes the place of the errno text.
    return "cannot read " + std::to_string(count) + " bytes at offset " + std::to_string(offset) + ": " +
           (reason.empty() ? std::string(std::strerror(error)) : reason);
}

std::vector<std::uint8_t> ByteSource::read(std::uint64_t offset, std::size_t count, ReadStatus* status) {
    std::vector<std::uint8_t> buffer(count);
    ReadStatus s = readAt(offset, buffer);
    if (status) *status = s;
    // Cleared on failure, so a caller never mistakes a partly filled buffer for data.
    if (!s) buffer.clear();
    return buffer;
}

namespace {

class FileSource : public ByteSource {
public:
    FileSource(int fd, std::string path, std::uint64_t size, std::uint32_t sectorSize, bool examined)
        : fd_(fd), path_(std::move(path)), size_(size), sectorSize_(sectorSize),
          examined_(examined ? ExaminedSource(fd_, path_) : ExaminedSource()) {}
    ~FileSource() override { ::close(fd_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    // pread may return fewer bytes than asked, so the loop continues from where it stopped; an
    // interrupted call is retried.
    ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        std::size_t done = 0;
        while (done < out.size()) {
            const ssize_t n = ::pread(fd_, out.data() + done, out.size() - done,
                                      static_cast<off_t>(offset + done));
            if (n < 0) {
                if (errno == EINTR) continue;
                return ReadStatus::failure(errno, offset, out.size());
            }
            // A zero return means the end of the file, reported as EIO for the whole request's
            // offset and count.
            if (n == 0) return ReadStatus::failure(EIO, offset, out.size());  // past the end
            done += static_cast<std::size_t>(n);
        }
        return ReadStatus::success();
    }
    std::uint64_t size() const override { return size_; }
    std::uint32_t sectorSize() const override { return sectorSize_; }
    std::string name() const override { return path_; }

private:
    int fd_;
    std::string path_;
    std::uint64_t size_;
    std::uint32_t sectorSize_;
    ExaminedSource examined_;  // no writer touches this file or device while it is open
};

}  // namespace

std::unique_ptr<ByteSource> openSingleFileSource(const std::string& path, std::string* error, SourceUse use) {
    auto fail = [&](const std::string& why) -> std::unique_ptr<ByteSource> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    // Without blocking: a FIFO or a terminal named as the source would wait for ever in open.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return fail(std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // errno is saved before close, which may change it.
        const int err = errno;
        ::close(fd);
        return fail(std::strerror(err));
    }
    std::uint64_t size = 0;
    std::uint32_t sectorSize = 512;
    // A block device's size comes from BLKGETSIZE64 (0 if that fails) and its sector size from
    // BLKSSZGET; the sector size stays 512 when that fails and for regular files.
    if (S_ISBLK(st.st_mode)) {
        int logical = 0;
        if (::ioctl(fd, BLKGETSIZE64, &size) != 0) size = 0;
        if (::ioctl(fd, BLKSSZGET, &logical) == 0 && logical > 0) sectorSize = static_cast<std::uint32_t>(logical);
    } else if (S_ISREG(st.st_mode)) {
        size = static_cast<std::uint64_t>(st.st_size);
    } else {
        ::close(fd);
        // Any other file type is refused, its descriptor closed first.
        return fail(S_ISDIR(st.st_mode)    ? "a folder, not a disk image or block device"
                    : S_ISFIFO(st.st_mode) ? "a pipe, not a disk image or block device"
                                           : "not a disk image or block device");
    }
    // Reads of the image or device itself wait for their data.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Listed use leaves out ExaminedSource only for block devices; an image file always gets it.
    const bool examined = use == SourceUse::Examined || !S_ISBLK(st.st_mode);
    return std::make_unique<FileSource>(fd, path, size, sectorSize, examined);
}

ReadStatus MemorySource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    // Written as a subtraction so offset + size cannot overflow: with 1024 bytes, offset 1000 and
    // 100 wanted, 24 < 100 fails. Zero bytes at offset == size succeed.
    if (offset > bytes_.size() || bytes_.size() - offset < out.size())
        return ReadStatus::failure(EIO, offset, out.size());
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return ReadStatus::success();
}

SliceSource::SliceSource(std::shared_ptr<ByteSource> base, std::uint64_t start, std::uint64_t length)
    : base_(std::move(base)), start_(start), length_(length) {}

ReadStatus SliceSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    // The same bounds check in slice coordinates, made before any base read: with length 4096, 200
    // bytes at 4000 fail.
    if (offset > length_ || length_ - offset < out.size()) return ReadStatus::failure(EIO, offset, out.size());
    ReadStatus s = base_->readAt(start_ + offset, out);
    // The failed offset is made relative to the slice, so describe() names a position within it.
    if (!s) s.offset = offset;
    return s;
}

std::string SliceSource::name() const {
    // The base's name and the slice's start, such as "disk.img@1048576".
    return base_->name() + "@" + std::to_string(start_);
}

}  // namespace tarvik::platform
