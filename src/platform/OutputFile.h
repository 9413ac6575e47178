// A file written into the folder the user chose. A new file is created exclusively; an
// existing one is never opened for writing: the bytes go into a fresh file beside it, which
// takes the old one's name only when it is complete. So a replaced file is never truncated
// (a reader of it, this program among them, keeps its bytes), a failed write leaves the old
// file as it was, and nothing is written through a symbolic link, into a device node or
// onto a file that is being examined (see ExaminedSources.h).
#pragma once

#include "platform/FileTimes.h"

#include <cstdint>
#include <ctime>
#include <optional>
#include <memory>
#include <span>
#include <string>
#include <utility>

namespace tarvik::platform {

class OutputFile {
public:
    // Creates the file (mode 0644 before the umask), or prepares the replacement of an
    // existing regular file; null with "cannot create PATH: reason" in *error when the path
    // is a link, a folder, a device, an examined source or in a folder on the examined disk.
    static std::unique_ptr<OutputFile> create(const std::string& path, std::string* error);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Each false return leaves the reason (strerror) in *error.
    bool write(std::span<const std::uint8_t> bytes, std::string* error);
    // Long runs of zeros become a hole (the file reads the same, but takes no space), so a
    // damaged size of terabytes costs nothing; a size beyond what the file system allows
    // fails (EFBIG) when the file is closed.
    bool writeZeros(std::uint64_t count, std::string* error);
    // The access and modification times the file gets when it is closed: set then, after
    // its last byte, as writing would set the modification time again.
    void setTimesAtClose(const timespec& accessed, const timespec& modified);
    void setTimesAtClose(const FileTimes& times) { times_ = times; }
    // Completes the file; a replacement takes the old file's name here, after the target is
    // checked once more.
    bool close(std::string* error);
    // Closes and deletes what was written (after a failure part-way); a file that was to be
    // replaced stays as it was.
    void discard();

private:
    OutputFile(int fd, std::string path, std::string writingPath)
        : fd_(fd), path_(std::move(path)), writingPath_(std::move(writingPath)) {}
    bool fail(const char* what, int err, std::string* error);
    bool replacing() const { return writingPath_ != path_; }
    int fd_;
    std::string path_;          // the name the file gets
    std::string writingPath_;   // where it is written: path_, or a temporary name beside it
    std::uint64_t size_ = 0;    // bytes written or skipped so far
    bool endsInHole_ = false;   // the last bytes were skipped: set the size at close
    FileTimes times_;
};

}  // namespace tarvik::platform
