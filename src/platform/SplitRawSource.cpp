#include "platform/SplitRawSource.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <filesystem>

namespace tarvik::platform {

namespace {

// Where the suffix of a numbered run starts (after the last dot), npos when there is none.
std::size_t suffixStart(const std::string& path) {
    const auto dot = path.rfind('.');
    const auto slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= path.size())
        return std::string::npos;
    return dot + 1;
}

bool allOf(const std::string& text, std::size_t from, int (*test)(int)) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(),
                       [&](char c) { return test(static_cast<unsigned char>(c)) != 0; });
}

bool startsRun(const std::string& path) {
    const std::size_t at = suffixStart(path);
    if (at == std::string::npos) return false;
    const std::string suffix = path.substr(at);
    // 000 or 001, with as many digits as the run has (a long suffix is no number to convert).
    if (suffix.size() >= 2 && allOf(path, at, ::isdigit))
        return suffix.find_first_not_of('0') >= suffix.size() - 1 && suffix.back() <= '1';
    return suffix.size() >= 2 && std::all_of(suffix.begin(), suffix.end(), [](char c) { return c == 'a'; });
}

class SplitRawSource : public ByteSource {
public:
    struct Piece {
        std::unique_ptr<ByteSource> source;
        std::uint64_t start = 0;  // in the whole image
    };
    SplitRawSource(std::vector<Piece> pieces, std::uint64_t size) : pieces_(std::move(pieces)), size_(size) {}

    ReadStatus readAt(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset > size_ || size_ - offset < out.size()) return ReadStatus::failure(EIO, offset, out.size());
        std::size_t done = 0;
        while (done < out.size()) {
            const std::uint64_t at = offset + done;
            // The last piece that starts at or before `at`.
            auto it = std::upper_bound(pieces_.begin(), pieces_.end(), at,
                                       [](std::uint64_t v, const Piece& p) { return v < p.start; });
            const Piece& piece = *std::prev(it);
            const std::uint64_t inPiece = at - piece.start;
            const std::size_t n =
                static_cast<std::size_t>(std::min<std::uint64_t>(out.size() - done, piece.source->size() - inPiece));
            ReadStatus s = piece.source->readAt(inPiece, out.subspan(done, n));
            if (!s) {
                ReadStatus failed = ReadStatus::failure(s.error, offset, out.size());
                failed.reason = piece.source->name() + ": " + (s.reason.empty() ? s.describe() : s.reason);
                return failed;
            }
            done += n;
        }
        return ReadStatus::success();
    }
    std::uint64_t size() const override { return size_; }
    std::uint32_t sectorSize() const override { return pieces_.front().source->sectorSize(); }
    std::string name() const override { return pieces_.front().source->name(); }

private:
    std::vector<Piece> pieces_;  // in order, none empty
    std::uint64_t size_;
};

}  // namespace

std::string NextSplitSegment(const std::string& path) {
    const std::size_t at = suffixStart(path);
    if (at == std::string::npos || path.size() - at < 2) return "";
    std::string next = path;
    const bool digits = allOf(path, at, ::isdigit);
    if (!digits && !allOf(path, at, ::islower)) return "";
    for (std::size_t i = next.size(); i-- > at;) {
        const char last = digits ? '9' : 'z';
        if (next[i] != last) {
            ++next[i];
            return next;
        }
        next[i] = digits ? '0' : 'a';
    }
    return "";  // 999 or zz: the run cannot go on
}

std::vector<std::string> SplitRawSegments(const std::string& path) {
    std::vector<std::string> segments{path};
    if (!startsRun(path)) return segments;
    std::error_code ec;
    for (std::string next = NextSplitSegment(path); !next.empty() && std::filesystem::is_regular_file(next, ec);
         next = NextSplitSegment(next))
        segments.push_back(next);
    return segments;
}

std::string MissingSplitSegment(const std::vector<std::string>& segments) {
    if (segments.empty() || !startsRun(segments.front())) return "";
    const std::string missing = NextSplitSegment(segments.back());
    const std::string after = missing.empty() ? "" : NextSplitSegment(missing);
    std::error_code ec;
    return !after.empty() && std::filesystem::exists(after, ec) ? missing : "";
}

std::unique_ptr<ByteSource> openSplitRawSource(const std::vector<std::string>& segments, std::string* error,
                                               SourceUse use) {
    std::vector<SplitRawSource::Piece> pieces;
    std::uint64_t size = 0;
    std::uint64_t pieceSize = 0;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const std::string& path = segments[i];
        auto source = openSingleFileSource(path, error, use);
        if (!source) return nullptr;
        const std::uint64_t bytes = source->size();
        // The tools cut every piece but the last to one size: a piece of another size was cut
        // short or belongs elsewhere, and every byte after it would be read at the wrong place.
        if (i == 0) pieceSize = bytes;
        if (i > 0 && i + 1 < segments.size() && bytes != pieceSize) {
            if (error)
                *error = segments.front() + ": piece " + path + " of the split image holds " + std::to_string(bytes) +
                         " bytes, not the " + std::to_string(pieceSize) + " of the first piece";
            return nullptr;
        }
        if (bytes == 0) continue;  // an empty last piece adds nothing
        pieces.push_back({std::move(source), size});
        size += bytes;
    }
    if (pieces.empty()) {
        if (error) *error = segments.front() + ": the split image is empty";
        return nullptr;
    }
    return std::make_unique<SplitRawSource>(std::move(pieces), size);
}

}  // namespace tarvik::platform
