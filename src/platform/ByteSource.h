// A read-only source of bytes addressed by 64-bit offset: the stand-in for a raw disk or
// volume handle. Implementations: a file or block device (FileSource), memory (MemorySource),
// a window onto another source (SliceSource). Nothing in the program can write through it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace tarvik::platform {

// The outcome of a read. A short read (past the end of the source) is an error, never a
// partly filled buffer that looks valid.
struct ReadStatus {
    int error = 0;              // 0 on success, else an errno value (EIO for a short read)
    std::uint64_t offset = 0;   // where the failed read started
    std::uint64_t count = 0;
    // Why, naming the file, where the source knows more than errno says (a damaged segment
    // of an EWF image); empty otherwise.
    std::string reason;

    bool ok() const { return error == 0; }
    explicit operator bool() const { return ok(); }
    // "cannot read 512 bytes at offset 1024: Input/output error" (the reason instead of the
    // system's text when there is one).
    std::string describe() const;
    static ReadStatus success() { return {}; }
    static ReadStatus failure(int err, std::uint64_t offset, std::uint64_t count) {
        return {err == 0 ? 5 /*EIO*/ : err, offset, count, {}};
    }
};

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads exactly out.size() bytes from the given offset. Every source takes reads from
    // several threads at once.
    virtual ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    virtual std::uint64_t size() const = 0;
    // Logical sector size: 512 for images, the device's own for block devices.
    virtual std::uint32_t sectorSize() const = 0;
    // The path or description shown in messages.
    virtual std::string name() const = 0;

    // Reads count bytes into a new vector; empty on failure (the status says why).
    std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t count, ReadStatus* status = nullptr);
};

// Why a source is opened. An examined source is kept from every writer while it is open (see
// ExaminedSources.h). A device scan opens every disk of the machine only to list it: those
// disks are not what the user recovers from, and saving onto them stays possible; the image
// files it opens are protected all the same.
enum class SourceUse { Examined, Listed };

// Opens an image file or a block device read-only (O_RDONLY; never for writing): an EWF
// image (.E01, with the segments after it) as the disk it holds, the first file of a split
// raw image (.001, .000, .aa) with the files after it as one source, any other file or
// device as it is (ImageSources.cpp). Returns null and sets *error to a message naming the
// path and the reason on failure.
std::unique_ptr<ByteSource> openFileSource(const std::string& path, std::string* error,
                                           SourceUse use = SourceUse::Examined);

// One file or block device as it is, whatever it holds.
std::unique_ptr<ByteSource> openSingleFileSource(const std::string& path, std::string* error,
                                                 SourceUse use = SourceUse::Examined);

// Bytes held in memory, for tests and small images.
class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::vector<std::uint8_t> bytes, std::string name = "memory",
                          std::uint32_t sectorSize = 512)
        : bytes_(std::move(bytes)), name_(std::move(name)), sectorSize_(sectorSize) {}
    ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t size() const override { return bytes_.size(); }
    std::uint32_t sectorSize() const override { return sectorSize_; }
    std::string name() const override { return name_; }
    std::vector<std::uint8_t>& bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
    std::string name_;
    std::uint32_t sectorSize_;
};

// A window [start, start + length) of another source, for a partition inside a disk image.
class SliceSource : public ByteSource {
public:
    SliceSource(std::shared_ptr<ByteSource> base, std::uint64_t start, std::uint64_t length);
    ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override;
    std::uint64_t size() const override { return length_; }
    std::uint32_t sectorSize() const override { return base_->sectorSize(); }
    std::string name() const override;

private:
    std::shared_ptr<ByteSource> base_;
    std::uint64_t start_;
    std::uint64_t length_;
};

}  // namespace tarvik::platform
