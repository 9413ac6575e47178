/*
 * Writes recovered files into the chosen folder without ever opening an existing file for writing.
 * create refuses folders on an examined disk, then creates the name exclusively. If the name is
 * already a plain file, create writes to a randomly named temporary beside it instead. close fixes
 * the size after a trailing hole, sets the times and closes the descriptor. For a replacement it
 * then checks the target again and renames the temporary over it.
 */
#include "platform/OutputFile.h"

#include "platform/ExaminedSources.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tarvik::platform {

namespace {

// With O_EXCL, any entry already at the name, a symbolic link included, makes the open fail with
// EEXIST.
constexpr int kCreateFlags = O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC;

// "a" gives ".", "/a" gives "/" and "x/y/a" gives "x/y".
std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside the target that no other file has: where a replacement is written.
int createBeside(const std::string& path, std::string& tempPath) {
    // Seeded once per thread, so concurrent writers draw independent names.
    thread_local std::mt19937_64 random{std::random_device{}()};
    const std::string folder = folderOf(path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char name[40];
        // "/.tarvik-", 16 hex digits and ".part" take 30 characters, well within the buffer.
        std::snprintf(name, sizeof name, "/.tarvik-%016llx.part", static_cast<unsigned long long>(random()));
        tempPath = folder + name;
        const int fd = ::open(tempPath.c_str(), kCreateFlags, 0644);
        // A taken name is retried with fresh digits up to 100 times; any other error returns at
        // once with errno set.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Why an existing entry at `path` may not be replaced; "" when it is a plain file of the user's.
std::string whyNotReplaceable(const std::string& path) {
    if (const auto examined = ExaminedSourceAt(path)) return *examined;
    struct stat st {};
    // lstat does not follow a link, so the link itself is judged. A name that has vanished gives
    // "": the rename may recreate it.
    if (::lstat(path.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode)) return "it is a symbolic link; nothing is written through one";
    if (!S_ISREG(st.st_mode)) return S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "it is not a regular file";
    return "";
}

}  // namespace

std::unique_ptr<OutputFile> OutputFile::create(const std::string& path, std::string* error) {
    const auto refuse = [&](const std::string& why) -> std::unique_ptr<OutputFile> {
        if (error) *error = "cannot create " + path + ": " + why;
        return nullptr;
    };
    // Checked before anything is created, for new and replaced files alike.
    if (const auto refusal = RefusalForTargetFolder(folderOf(path))) return refuse(*refusal);
    int fd = ::open(path.c_str(), kCreateFlags, 0644);
    if (fd >= 0) return std::unique_ptr<OutputFile>(new OutputFile(fd, path, path));
    if (errno != EEXIST) return refuse(std::strerror(errno));
    if (const std::string why = whyNotReplaceable(path); !why.empty()) return refuse(why);
    std::string tempPath;
    fd = createBeside(path, tempPath);
    // After 100 collisions errno is still EEXIST from the last attempt.
    if (fd < 0) return refuse(std::strerror(errno));
    return std::unique_ptr<OutputFile>(new OutputFile(fd, path, tempPath));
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
        // A zero-byte write counts as EIO so the loop cannot spin.
        if (n <= 0) return fail("cannot write", n < 0 ? errno : EIO, error);
        done += static_cast<std::size_t>(n);
    }
    size_ += bytes.size();
    if (!bytes.empty()) endsInHole_ = false;
    return true;
}

bool OutputFile::writeZeros(std::uint64_t count, std::string* error) {
    static const std::vector<std::uint8_t> zeros(1 << 16, 0);
    // Runs under 64 KiB are written as real zeros; longer ones are skipped with a seek.
    if (count < zeros.size()) return write({zeros.data(), static_cast<std::size_t>(count)}, error);
    // Keeps size_ + count within INT64_MAX so the off_t offset cannot overflow.
    if (count > static_cast<std::uint64_t>(INT64_MAX) - size_) return fail("cannot write", EFBIG, error);
    if (::lseek(fd_, static_cast<off_t>(count), SEEK_CUR) < 0) return fail("cannot write", errno, error);
    size_ += count;
    // A seek past the end does not lengthen the file, so close must set the length.
    endsInHole_ = true;
    return true;
}

void OutputFile::setTimesAtClose(const timespec& accessed, const timespec& modified) {
    times_ = {accessed, modified};
}

bool OutputFile::close(std::string* error) {
    // Example: 10 bytes then writeZeros(1 MiB) leave size_ at 1048586 but a 10-byte file until
    // this ftruncate.
    if (fd_ >= 0 && endsInHole_ && ::ftruncate(fd_, static_cast<off_t>(size_)) != 0) {
        const int err = errno;
        discard();
        return fail("cannot write", err, error);
    }
    // On the descriptor, so the times go to the file written whatever its name is by now.
    if (fd_ >= 0 && !SetFileTimes(fd_, path_, times_, error)) {
        discard();
        return false;
    }
    // fd_ becomes -1 before close, so a failed close is not followed by a second close in discard.
    const int fd = std::exchange(fd_, -1);
    if (fd >= 0 && ::close(fd) != 0) {
        const int err = errno;
        discard();
        return fail("cannot write", err, error);
    }
    // A new file already has its final name.
    if (!replacing()) return true;
    // What lies at the name may have changed while the file was written: check it again.
    if (const std::string why = whyNotReplaceable(path_); !why.empty()) {
        discard();
        if (error) *error = "cannot replace " + path_ + ": " + why;
        return false;
    }
    if (::rename(writingPath_.c_str(), path_.c_str()) != 0) {
        const int err = errno;
        discard();
        return fail("cannot replace", err, error);
    }
    // From here on replacing() is false.
    writingPath_ = path_;
    return true;
}

void OutputFile::discard() {
    // For a new file this unlinks the file itself; for a replacement, only the temporary, so the
    // old file stays.
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    ::unlink(writingPath_.c_str());
}

}  // namespace tarvik::platform
