// The files and block devices that this program has open as sources, kept so that no writer
// ever creates or replaces a file on what is being recovered from: a recovered file named
// like the image must not replace the image, and a folder on the examined disk (or on a
// partition of it) must not receive files, since every block written there may be a block
// of the data the user wants back.
//
// Every read-only source registers itself while it is open; OutputFile and makeFolder ask
// here before they touch anything, and the writers ask for their target folder up front.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik::platform {

// Keeps the file or device behind an open descriptor registered for as long as it lives.
class ExaminedSource {
public:
    ExaminedSource() = default;
    // Registers what `fd` refers to; `path` names it in messages.
    ExaminedSource(int fd, const std::string& path);
    // Registers the file or block device at path (opened and closed again without blocking);
    // nothing when it cannot be opened.
    static ExaminedSource OfPath(const std::string& path);
    ~ExaminedSource();
    ExaminedSource(ExaminedSource&& other) noexcept;
    ExaminedSource& operator=(ExaminedSource&& other) noexcept;
    ExaminedSource(const ExaminedSource&) = delete;
    ExaminedSource& operator=(const ExaminedSource&) = delete;

private:
    std::uint64_t id_ = 0;  // 0: nothing registered
};

// Why no file may be created or replaced at `path`: it is an examined source (the path
// itself, or where a link there leads, or a hard link to it). nullopt when it is none.
std::optional<std::string> ExaminedSourceAt(const std::string& path);

// Why no file may be saved into `folder` (or into the folder it would become, for one that
// does not exist yet): it lies on an examined block device or a partition of one, or on a
// loop device whose backing file is examined. nullopt when saving there is safe.
std::optional<std::string> RefusalForTargetFolder(const std::string& folder);

// The reason that RefusalForTargetFolder gives, for messages that must say the same.
inline constexpr const char* kSameDiskReason =
    "saving onto the disk you are recovering from overwrites the data you want back";

}  // namespace tarvik::platform
