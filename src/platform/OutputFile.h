// A file written into the folder the user chose: created or replaced, never through a
// symbolic link, and removed again when it could not be written completely.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace tarvik::platform {

class OutputFile {
public:
    // Creates the file or empties an existing one (O_CREAT | O_TRUNC | O_WRONLY |
    // O_NOFOLLOW | O_CLOEXEC, mode 0644 before the umask); null with the reason in *error.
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
    bool close(std::string* error);
    // Closes and deletes the file (after a failure part-way).
    void discard();

private:
    OutputFile(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    bool fail(const char* what, int err, std::string* error);
    int fd_;
    std::string path_;
    std::uint64_t size_ = 0;     // bytes written or skipped so far
    bool endsInHole_ = false;    // the last bytes were skipped: set the size at close
};

}  // namespace tarvik::platform
