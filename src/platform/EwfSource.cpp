#include "platform/EwfSource.h"

#include "platform/EwfLibrary.h"
#include "platform/EwfSegmentCheck.h"
#include "platform/ExaminedSources.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <vector>

namespace tarvik::platform {

namespace {

constexpr std::uint8_t kEwfSignature[] = {'E', 'V', 'F', 0x09, 0x0D, 0x0A, 0xFF, 0x00};

// libewf's message, which names what failed inside the library, on one line.
std::string textOf(const EwfLibrary& ewf, libewf_error_t* error) {
    if (!error) return "unknown error";
    char text[2048] = {};
    ewf.error_sprint(error, text, sizeof text);
    ewf.error_free(&error);
    std::string line = text;
    // The last line of the backtrace is the outermost call; the first says the cause.
    if (const auto end = line.find('\n'); end != std::string::npos) line.resize(end);
    return line;
}

// The name of segment `number` (1-based) next to the first: .E01 ... .E99, then .EAA ...
std::string segmentName(const std::string& first, int number) {
    const std::filesystem::path p(first);
    std::string ext = p.extension().string();
    if (ext.size() != 4) return "segment " + std::to_string(number);
    if (number <= 99) {
        ext.replace(2, 2, (number < 10 ? "0" : "") + std::to_string(number));
    } else {
        const int letters = number - 100;  // EAA is segment 100
        const char base = std::isupper(static_cast<unsigned char>(ext[1])) ? 'A' : 'a';
        ext[1] = static_cast<char>(ext[1] + letters / (26 * 26));
        ext[2] = static_cast<char>(base + (letters / 26) % 26);
        ext[3] = static_cast<char>(base + letters % 26);
    }
    return std::filesystem::path(p).replace_extension(ext).string();
}

// The reason the set cannot be read whole: the first segment cut short before the end its own
// sections give, or the segment missing after the last one found; "" when each is whole.
std::string incompleteSet(const std::string& first, const std::vector<std::string>& segments) {
    for (const auto& segment : segments) {
        std::ifstream in(segment, std::ios::binary);
        std::error_code ec;
        const std::uint64_t bytes = std::filesystem::file_size(segment, ec);
        if (!in || ec) return "";  // libewf names an unreadable file itself
        const auto chain = WalkEwfSections(bytes, [&](std::uint64_t offset, std::span<std::uint8_t> out) {
            in.seekg(static_cast<std::streamoff>(offset));
            return static_cast<bool>(in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size())));
        });
        if (chain.end == EwfSegmentChain::End::CutShort)
            return "segment file " + segment + " of the EWF image is cut short: it holds " + std::to_string(bytes) +
                   " bytes, its sections run to byte " + std::to_string(chain.needs);
        if (chain.end == EwfSegmentChain::End::Next && &segment == &segments.back())
            return "segment file " + segmentName(first, static_cast<int>(segments.size()) + 1) +
                   " of the EWF image is missing";
    }
    return "";
}

struct BadRange {
    std::uint64_t firstSector = 0;
    std::uint64_t sectorCount = 0;
};

class EwfSource : public ByteSource {
public:
    EwfSource(const EwfLibrary& ewf, libewf_handle_t* handle, std::string path, std::uint64_t size,
              std::uint32_t sectorSize, std::vector<ExaminedSource> segments)
        : ewf_(ewf), handle_(handle), path_(std::move(path)), size_(size), sectorSize_(sectorSize),
          segments_(std::move(segments)) {}
    ~EwfSource() override {
        ewf_.handle_close(handle_, nullptr);
        ewf_.handle_free(&handle_, nullptr);
    }
    EwfSource(const EwfSource&) = delete;
    EwfSource& operator=(const EwfSource&) = delete;

    ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > size_ || size_ - offset < out.size()) return ReadStatus::failure(EIO, offset, out.size());
        std::lock_guard lock(mutex_);  // one handle, one position inside libewf
        std::size_t done = 0;
        while (done < out.size()) {
            libewf_error_t* error = nullptr;
            const ssize_t n = ewf_.handle_read_random(handle_, out.data() + done, out.size() - done,
                                                        static_cast<off64_t>(offset + done), &error);
            if (n <= 0) {
                ReadStatus failed = ReadStatus::failure(EIO, offset, out.size());
                failed.reason = path_ + ": " + (n < 0 ? textOf(ewf_, error) : "the image ends early");
                return failed;
            }
            done += static_cast<std::size_t>(n);
        }
        // libewf hands out a chunk whose checksum fails and only records it; a read that
        // touches such a chunk is an error here, also when a later read meets it in the cache.
        collectChecksumErrors();
        for (const BadRange& bad : bad_) {
            const std::uint64_t badStart = bad.firstSector * sectorSize_;
            const std::uint64_t badEnd = badStart + bad.sectorCount * sectorSize_;
            if (badStart < offset + out.size() && offset < badEnd) {
                ReadStatus failed = ReadStatus::failure(EBADMSG, offset, out.size());
                failed.reason = path_ + ": checksum error in the image's sectors " + std::to_string(bad.firstSector) +
                                " to " + std::to_string(bad.firstSector + bad.sectorCount - 1) +
                                " (a segment file is damaged)";
                return failed;
            }
        }
        return ReadStatus::success();
    }
    std::uint64_t size() const override { return size_; }
    std::uint32_t sectorSize() const override { return sectorSize_; }
    std::string name() const override { return path_; }

private:
    void collectChecksumErrors() {
        std::uint32_t count = 0;
        if (ewf_.handle_get_number_of_checksum_errors(handle_, &count, nullptr) != 1) return;
        for (std::uint32_t i = static_cast<std::uint32_t>(bad_.size()); i < count; ++i) {
            BadRange r;
            if (ewf_.handle_get_checksum_error(handle_, i, &r.firstSector, &r.sectorCount, nullptr) == 1)
                bad_.push_back(r);
        }
    }

    const EwfLibrary& ewf_;
    libewf_handle_t* handle_;
    std::string path_;
    std::uint64_t size_;
    std::uint32_t sectorSize_;
    std::vector<ExaminedSource> segments_;  // no writer touches a segment file while it is open
    std::mutex mutex_;
    std::vector<BadRange> bad_;
};

}  // namespace

bool IsEwfSignature(std::span<const std::uint8_t> head) {
    return head.size() >= sizeof kEwfSignature && std::equal(std::begin(kEwfSignature), std::end(kEwfSignature), head.begin());
}

std::unique_ptr<ByteSource> openEwfSource(const std::string& path, std::string* error) {
    const auto fail = [&](const std::string& why) -> std::unique_ptr<ByteSource> {
        if (error) *error = path + ": " + why;
        return nullptr;
    };
    std::string unavailable;
    const EwfLibrary* library = LoadEwfLibrary(&unavailable);
    if (!library) return fail(unavailable);
    const EwfLibrary& ewf = *library;
    char** names = nullptr;
    int count = 0;
    libewf_error_t* e = nullptr;
    if (ewf.glob(path.c_str(), path.size(), LIBEWF_FORMAT_UNKNOWN, &names, &count, &e) != 1 || count < 1)
        return fail("cannot find the segment files of the EWF image: " + textOf(ewf, e));
    std::vector<std::string> segmentPaths(names, names + count);
    ewf.glob_free(names, count, nullptr);

    if (const std::string why = incompleteSet(path, segmentPaths); !why.empty()) return fail(why);

    libewf_handle_t* handle = nullptr;
    if (ewf.handle_initialize(&handle, &e) != 1) return fail(textOf(ewf, e));
    const auto failClosing = [&](const std::string& why) {
        ewf.handle_close(handle, nullptr);
        ewf.handle_free(&handle, nullptr);
        return fail(why);
    };
    std::vector<char*> argv;
    for (auto& s : segmentPaths) argv.push_back(s.data());
    if (ewf.handle_open(handle, argv.data(), count, LIBEWF_OPEN_READ, &e) != 1) {
        ewf.handle_free(&handle, nullptr);
        return fail("cannot be read as an EWF image: " + textOf(ewf, e));
    }
    // Each segment was whole by its own sections; libewf still finds a set that does not close.
    if (ewf.handle_segment_files_corrupted(handle, nullptr) == 1)
        return failClosing("the segment files of the EWF image do not make a whole set (libewf finds them damaged)");
    size64_t size = 0;
    std::uint32_t sectorBytes = 0;
    if (ewf.handle_get_media_size(handle, &size, &e) != 1) return failClosing(textOf(ewf, e));
    if (ewf.handle_get_bytes_per_sector(handle, &sectorBytes, nullptr) != 1 || sectorBytes == 0) sectorBytes = 512;

    std::vector<ExaminedSource> examined;
    for (const auto& segment : segmentPaths) examined.push_back(ExaminedSource::OfPath(segment));
    return std::make_unique<EwfSource>(ewf, handle, path, size, sectorBytes, std::move(examined));
}

}  // namespace tarvik::platform
