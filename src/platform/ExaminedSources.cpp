/*
 * Keeps one process-wide registry of the files and block devices open as sources, and answers
 * whether a path or a target folder would touch one of them. Each registered ExaminedSource adds
 * an entry when built and erases it by id when destroyed. A regular file is keyed by device and
 * inode, a block device by its major and minor numbers plus any loop backing file. Moves hand the
 * id over, so only one object releases it. ExaminedSourceAt and RefusalForTargetFolder read copies
 * of the entries taken under the single mutex, and the folder check caches its last verdict, keyed
 * by file system and registry generation.
 */
#include "platform/ExaminedSources.h"

#include "platform/BlockDeviceStack.h"

#include <algorithm>
#include <fcntl.h>
#include <unistd.h>
#include <filesystem>
#include <mutex>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <utility>
#include <vector>

namespace tarvik::platform {

namespace {

// Device and inode together single out one file, so a hard link or a followed symbolic link
// compares equal to the file it reaches.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// The id lets a destructor remove exactly its own entry even when two sources registered the same
// file.
struct Registered {
    std::uint64_t id = 0;
    std::string path;
    std::optional<FileIdentity> file;          // a regular file, or a loop device's backing file
    std::optional<BlockDeviceNumber> device;   // a block device
};

// The folder answer depends only on the folder's file system and on what is registered, so
// a save of thousands of files into one folder reads the mount table once.
struct FolderVerdict {
    // st_dev of the existing folder the verdict was computed for.
    std::uint64_t fileSystem = 0;
    std::uint64_t generation = 0;
    std::optional<std::string> refusal;
};

struct Registry {
    std::mutex mutex;
    std::vector<Registered> entries;
    std::uint64_t nextId = 1;
    std::uint64_t generation = 0;  // changes with every registration and release
    // One cached verdict, for the most recently checked folder only.
    std::optional<FolderVerdict> lastFolder;
};

// Never destroyed: sources held by other static objects release themselves at exit, after
// the statics made before them are gone.
Registry& registry() {
    static Registry* r = new Registry;
    return *r;
}

FileIdentity identityOf(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// Only a regular file yields an identity; an empty path or a stat failure yields none.
std::optional<FileIdentity> fileIdentityAt(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return identityOf(st);
}

// Copies the entries under the lock so that slow checks (stat, device walks) run without holding
// it.
std::vector<Registered> snapshot() {
    std::lock_guard lock(registry().mutex);
    return registry().entries;
}

// The nearest folder that exists at or above `folder`: where a new folder would be made.
std::string existingFolderAtOrAbove(const std::string& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // A relative folder is made absolute against the working directory. Errors only make a step
    // count as not a folder: "/mnt/usb/new/sub", where only /mnt/usb exists, climbs two steps and
    // returns "/mnt/usb".
    fs::path at = fs::absolute(folder.empty() ? "." : folder, ec);
    for (int depth = 0; depth < 4096; ++depth) {
        if (fs::is_directory(at, ec)) return at.string();
        // The root has no relative path, so the climb stops there.
        if (!at.has_relative_path()) break;
        at = at.parent_path();
    }
    return "/";
}

// `existing` is the folder itself or, for one not made yet, the folder it would be made in.
std::optional<std::string> refusalFor(const std::string& folder, const std::string& existing,
                                      const std::vector<Registered>& entries) {
    for (const StackedDevice& below : BlockDevicesUnder(existing)) {
        // Looked up only when the stacked device names a backing file.
        const auto backing = below.backingFile.empty() ? std::nullopt : fileIdentityAt(below.backingFile);
        for (const Registered& source : entries) {
            if (source.device && DevicesOverlap(below.number, *source.device)) {
                // Example: device /dev/sdb1 under source /dev/sdb reads "lies on /dev/sdb1, part
                // of /dev/sdb, the disk being examined"; the device itself is named once.
                const std::string where =
                    below.path == source.path ? source.path : below.path + ", part of " + source.path + ",";
                return folder + " lies on " + where + " the disk being examined: " + kSameDiskReason;
            }
            if (backing && source.file == backing) {
                const std::string where = below.path == below.backingFile
                                              ? "the image " + source.path + ", which is"
                                              : below.path + ", whose backing file " + source.path + " is";
                return folder + " lies on " + where + " being examined: " + kSameDiskReason;
            }
        }
    }
    return std::nullopt;
}

}  // namespace

// When fstat fails, or the descriptor is neither a regular file nor a block device, nothing is
// registered and id_ stays 0.
ExaminedSource::ExaminedSource(int fd, const std::string& path) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return;
    Registered entry;
    entry.path = path;
    if (S_ISREG(st.st_mode)) {
        entry.file = identityOf(st);
    } else if (S_ISBLK(st.st_mode)) {
        entry.device = BlockDeviceNumber{::major(st.st_rdev), ::minor(st.st_rdev)};
        // Writing into a loop device's backing file changes the device as well.
        entry.file = fileIdentityAt(LoopBackingFile(*entry.device));
    } else {
        return;
    }
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Ids start at 1, so 0 can mean unregistered; the generation bump voids the cached folder
    // verdict.
    entry.id = r.nextId++;
    id_ = entry.id;
    r.entries.push_back(std::move(entry));
    ++r.generation;
}

ExaminedSource ExaminedSource::OfPath(const std::string& path) {
    // O_NONBLOCK keeps the open of a device or FIFO from waiting. The entry is keyed by identity,
    // not by the descriptor, so it outlives the close below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {};
    ExaminedSource examined(fd, path);
    ::close(fd);
    return examined;
}

ExaminedSource::~ExaminedSource() {
    if (id_ == 0) return;
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    // Erasing by id leaves other registrations of the same file in place.
    std::erase_if(r.entries, [&](const Registered& e) { return e.id == id_; });
    ++r.generation;
}

ExaminedSource::ExaminedSource(ExaminedSource&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

ExaminedSource& ExaminedSource::operator=(ExaminedSource&& other) noexcept {
    if (this != &other) {
        // The current registration moves into a temporary, which erases it when the block ends;
        // id_ is 0 meanwhile.
        ExaminedSource released(std::move(*this));
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

std::optional<std::string> ExaminedSourceAt(const std::string& path) {
    struct stat st {};
    // stat follows links, so a symbolic or hard link to a source matches. A block device must
    // equal the registered number exactly; other file types never match.
    if (::stat(path.c_str(), &st) != 0) return std::nullopt;
    for (const Registered& source : snapshot()) {
        const bool same = S_ISREG(st.st_mode)   ? source.file == identityOf(st)
                          : S_ISBLK(st.st_mode) ? source.device == BlockDeviceNumber{::major(st.st_rdev),
                                                                                     ::minor(st.st_rdev)}
                                                : false;
        if (same) return "it is the source being examined (" + source.path + "); nothing is written to it";
    }
    return std::nullopt;
}

std::optional<std::string> RefusalForTargetFolder(const std::string& folder) {
    const std::string existing = existingFolderAtOrAbove(folder);
    struct stat st {};
    if (::stat(existing.c_str(), &st) != 0) return std::nullopt;
    Registry& r = registry();
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(r.mutex);
        // With nothing registered, no folder is refused.
        if (r.entries.empty()) return std::nullopt;
        generation = r.generation;
        if (r.lastFolder && r.lastFolder->generation == generation &&
            r.lastFolder->fileSystem == static_cast<std::uint64_t>(st.st_dev)) {
            // Only a cached acceptance is reused; a cached refusal is recomputed because its
            // message names the folder it was made for.
            if (!r.lastFolder->refusal) return std::nullopt;
        }
    }
    // Computed outside the lock. The generation read before this step is stored with the result,
    // so a registration made meanwhile leaves a verdict that will not match.
    auto refusal = refusalFor(folder, existing, snapshot());
    std::lock_guard lock(r.mutex);
    r.lastFolder = FolderVerdict{static_cast<std::uint64_t>(st.st_dev), generation, refusal};
    return refusal;
}

}  // namespace tarvik::platform
