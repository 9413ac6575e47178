// The size rules of ContentSize.h. Each walks its format through a small window over the
// bytes and answers absent at the first thing that does not fit.
#include "fat/ContentSize.h"

#include "fat/MpegAudio.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::fat {

std::size_t MemoryContent::ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) {
    if (Offset >= bytes_.size()) return 0;
    const std::size_t n = std::min<std::uint64_t>(Out.size(), bytes_.size() - Offset);
    std::memcpy(Out.data(), bytes_.data() + Offset, n);
    return n;
}

namespace {

constexpr std::size_t kWindow = 64 * 1024;

// Byte access at any offset through a window of kWindow bytes, refilled where it is needed.
class Reader {
public:
    explicit Reader(ContentBytes& bytes) : bytes_(bytes), buffer_(kWindow) {}

    // The byte at pos, or -1 past the end.
    int at(std::uint64_t pos) {
        if (pos < base_ || pos >= base_ + length_) {
            if (bytes_.Stopped()) return -1;
            base_ = pos;
            length_ = bytes_.ReadAt(pos, buffer_);
            if (length_ == 0) return -1;
        }
        return buffer_[pos - base_];
    }
    std::optional<std::uint32_t> be(std::uint64_t pos, int width) {
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const int b = at(pos + i);
            if (b < 0) return std::nullopt;
            v = v << 8 | std::uint32_t(b);
        }
        return v;
    }
    std::optional<std::uint32_t> le(std::uint64_t pos, int width) {
        std::uint32_t v = 0;
        for (int i = width - 1; i >= 0; --i) {
            const int b = at(pos + i);
            if (b < 0) return std::nullopt;
            v = v << 8 | std::uint32_t(b);
        }
        return v;
    }
    bool has(std::uint64_t pos, const char* text) {
        for (std::size_t i = 0; text[i] != '\0'; ++i)
            if (at(pos + i) != static_cast<unsigned char>(text[i])) return false;
        return true;
    }
    // The bytes [pos, pos + n) exist.
    bool holds(std::uint64_t pos, std::uint64_t n) { return n == 0 || at(pos + n - 1) >= 0; }
    // Copies n bytes (n <= 64) into out; false when they are not all there.
    bool copy(std::uint64_t pos, std::span<std::uint8_t> out) {
        for (std::size_t i = 0; i < out.size(); ++i) {
            const int b = at(pos + i);
            if (b < 0) return false;
            out[i] = static_cast<std::uint8_t>(b);
        }
        return true;
    }

private:
    ContentBytes& bytes_;
    std::vector<std::uint8_t> buffer_;
    std::uint64_t base_ = 0;
    std::size_t length_ = 0;
};

using Size = std::optional<std::uint64_t>;

Size jpegSize(Reader& r) {
    if (r.at(0) != 0xFF || r.at(1) != 0xD8) return std::nullopt;
    std::uint64_t pos = 2;
    for (;;) {
        if (r.at(pos) != 0xFF) return std::nullopt;
        while (r.at(pos) == 0xFF) ++pos;  // fill bytes
        const int marker = r.at(pos);
        if (marker <= 0) return std::nullopt;
        ++pos;
        if (marker == 0xD9) return pos;
        if ((marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        const auto length = r.be(pos, 2);
        if (!length || *length < 2) return std::nullopt;
        pos += *length;
        if (marker != 0xDA) continue;
        // Entropy-coded data up to the next marker: FF 00 is a data byte, FF D0..D7 a restart.
        for (;;) {
            const int b = r.at(pos);
            if (b < 0) return std::nullopt;
            if (b != 0xFF) {
                ++pos;
                continue;
            }
            const int next = r.at(pos + 1);
            if (next < 0) return std::nullopt;
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                pos += next == 0xFF ? 1 : 2;
                continue;
            }
            break;  // a marker: pos stands at its FF
        }
    }
}

Size pngSize(Reader& r) {
    if (!r.has(0, "\x89PNG\r\n\x1A\n")) return std::nullopt;
    std::uint64_t pos = 8;
    for (;;) {
        const auto length = r.be(pos, 4);
        if (!length || *length > 0x7FFFFFFFu) return std::nullopt;
        for (int i = 4; i < 8; ++i) {
            const int c = r.at(pos + i);
            if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'))) return std::nullopt;
        }
        const bool end = r.has(pos + 4, "IEND");
        pos += 12 + std::uint64_t(*length);
        if (end) return r.holds(0, pos) ? Size(pos) : std::nullopt;
    }
}

// The end-of-central-directory record: 22 bytes and a comment. Its central directory (size at
// 12, offset at 16) must end where the record starts, which tells it from the same four
// bytes inside compressed data.
Size zipSize(Reader& r) {
    if (!r.has(0, "PK\x03\x04")) return std::nullopt;
    for (std::uint64_t pos = 4;; ++pos) {
        const int b = r.at(pos);
        if (b < 0) return std::nullopt;
        if (b != 'P' || !r.has(pos, "PK\x05\x06")) continue;
        const auto size = r.le(pos + 12, 4), offset = r.le(pos + 16, 4), comment = r.le(pos + 20, 2);
        if (!size || !offset || !comment) return std::nullopt;
        if (std::uint64_t(*size) + *offset != pos) continue;
        const std::uint64_t end = pos + 22 + *comment;
        return r.holds(0, end) ? Size(end) : std::nullopt;
    }
}

bool isSpace(int c) { return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0; }

// After a %%EOF, an incremental update starts with an object ("12 0 obj") or a
// cross-reference section ("xref").
bool updateFollows(Reader& r, std::uint64_t pos) {
    while (r.at(pos) >= 0 && isSpace(r.at(pos)) && r.at(pos) != 0) ++pos;
    if (r.has(pos, "xref")) return true;
    int digits = 0;
    while (r.at(pos) >= '0' && r.at(pos) <= '9') ++pos, ++digits;
    if (digits == 0 || r.at(pos) != ' ') return false;
    ++pos;
    digits = 0;
    while (r.at(pos) >= '0' && r.at(pos) <= '9') ++pos, ++digits;
    return digits > 0 && r.has(pos, " obj");
}

Size pdfSize(Reader& r) {
    if (!r.has(0, "%PDF-")) return std::nullopt;
    for (std::uint64_t pos = 5;; ++pos) {
        const int b = r.at(pos);
        if (b < 0) return std::nullopt;
        if (b != '%' || !r.has(pos, "%%EOF")) continue;
        std::uint64_t end = pos + 5;
        if (r.at(end) == '\r') ++end;
        if (r.at(end) == '\n') ++end;
        if (!updateFollows(r, end)) return end;
        pos = end - 1;
    }
}

Size bmpSize(Reader& r) {
    const auto size = r.le(2, 4), offset = r.le(10, 4);
    if (!r.has(0, "BM") || !size || !offset || *size < 26 || *offset >= *size) return std::nullopt;
    return r.holds(0, *size) ? Size(*size) : std::nullopt;
}

Size riffSize(Reader& r) {
    const auto size = r.le(4, 4);
    if (!r.has(0, "RIFF") || !size || *size < 4) return std::nullopt;
    const std::uint64_t end = std::uint64_t(*size) + 8;
    return r.holds(0, end) ? Size(end) : std::nullopt;
}

constexpr std::uint64_t kTarBlock = 512;
constexpr std::uint64_t kTarRecord = 20 * kTarBlock;

bool zeroBlock(Reader& r, std::uint64_t pos) {
    for (std::uint64_t i = 0; i < kTarBlock; ++i)
        if (r.at(pos + i) != 0) return false;
    return true;
}

// An octal field of a tar header (blanks and NULs around the digits).
std::optional<std::uint64_t> octal(const std::array<std::uint8_t, 512>& h, std::size_t at, std::size_t n) {
    std::uint64_t v = 0;
    bool digits = false;
    for (std::size_t i = at; i < at + n; ++i) {
        const std::uint8_t c = h[i];
        if (c >= '0' && c <= '7') {
            v = v * 8 + (c - '0');
            digits = true;
        } else if (c != ' ' && c != 0) {
            return std::nullopt;
        } else if (digits) {
            break;
        }
    }
    return digits ? std::optional(v) : std::nullopt;
}

Size tarSize(Reader& r) {
    std::uint64_t pos = 0;
    std::array<std::uint8_t, 512> header{};
    for (;;) {
        if (!r.holds(pos, kTarBlock)) return std::nullopt;
        if (zeroBlock(r, pos)) break;
        if (!r.copy(pos, header)) return std::nullopt;
        // The checksum counts its own field as eight blanks.
        std::uint64_t sum = 0;
        for (std::size_t i = 0; i < header.size(); ++i) sum += (i >= 148 && i < 156) ? ' ' : header[i];
        const auto stored = octal(header, 148, 8), size = octal(header, 124, 12);
        if (!stored || *stored != sum || !size) return std::nullopt;
        pos += kTarBlock + (*size + kTarBlock - 1) / kTarBlock * kTarBlock;
    }
    if (!r.holds(pos, 2 * kTarBlock) || !zeroBlock(r, pos + kTarBlock)) return std::nullopt;
    std::uint64_t end = pos + 2 * kTarBlock;
    // tar pads the archive with zero blocks to a whole record of 20 blocks.
    const std::uint64_t record = (end + kTarRecord - 1) / kTarRecord * kTarRecord;
    std::uint64_t padded = end;
    while (padded < record && r.holds(padded, kTarBlock) && zeroBlock(r, padded)) padded += kTarBlock;
    return padded == record ? record : end;
}

// The frames that follow one another from pos on, all of the first one's version, layer and
// sample rate (or of kind's, when given): the end of the last one, how many there were, and
// whether the data ended before a frame did (rather than the bytes at the end being no frame).
struct FrameRun {
    std::uint64_t end = 0;
    std::uint32_t frames = 0;
    bool dataEnded = false;
    std::optional<MpegFrameHeader> kind;
};

FrameRun frameRun(Reader& r, std::uint64_t pos, std::optional<MpegFrameHeader> kind = std::nullopt,
                  std::uint32_t most = UINT32_MAX) {
    std::array<std::uint8_t, 4> bytes{};
    FrameRun run;
    run.kind = kind;
    while (run.frames < most) {
        if (!r.copy(pos, bytes)) {
            run.dataEnded = true;
            break;
        }
        const auto h = DecodeMpegFrameHeader(bytes);
        if (!h) break;
        if (run.kind && (h->VersionId != run.kind->VersionId || h->Layer != run.kind->Layer ||
                         h->SampleRate != run.kind->SampleRate))
            break;
        const std::uint32_t length = h->FrameLength;
        if (!r.holds(pos, length)) {
            run.dataEnded = true;
            break;
        }
        if (!run.kind) run.kind = h;
        pos += length;
        ++run.frames;
    }
    run.end = pos;
    return run;
}

// Whether a stream can be taken up at pos: kMpegChainFrames frames in a row, or fewer that
// run to the end of the data.
bool chainAt(Reader& r, std::uint64_t pos, const std::optional<MpegFrameHeader>& kind) {
    if (r.at(pos) != 0xFF) return false;
    const FrameRun run = frameRun(r, pos, kind, kMpegChainFrames);
    return run.frames == kMpegChainFrames || (run.frames > 0 && run.dataEnded);
}

// A lost MP3 may start inside a frame (its first cluster was not recognised): the run then
// starts at the first chain of frames within this many bytes.
constexpr std::uint64_t kFirstFrameWithin = 4096;
// Past a damaged frame, or bytes that are no frame inside the stream, the walk looks this far
// for the next chain of frames of the same kind before it takes the stream for ended.
constexpr std::uint64_t kResyncWithin = 4096;

bool tagAt(Reader& r, std::uint64_t pos) { return r.has(pos, "TAG") || r.has(pos, "ID3"); }

Size mp3Size(Reader& r) {
    std::uint64_t start = 0;
    if (r.has(0, "ID3")) {
        std::uint32_t size = 0;
        for (int i = 6; i < 10; ++i) {
            const int b = r.at(i);
            if (b < 0 || b > 0x7F) return std::nullopt;
            size = size << 7 | std::uint32_t(b);
        }
        start = 10 + std::uint64_t(size) + ((r.at(5) & 0x10) ? 10 : 0);
    }
    for (std::uint64_t pos = start; pos < start + kFirstFrameWithin; ++pos) {
        if (r.at(pos) != 0xFF) {
            if (r.at(pos) < 0) break;
            continue;
        }
        if (!chainAt(r, pos, std::nullopt)) continue;
        FrameRun run = frameRun(r, pos);
        // The stream goes on after a break where a chain of its frames starts again; a tag
        // (the ID3v1 one at its end, the ID3v2 one of the next file) ends it.
        while (!run.dataEnded && !tagAt(r, run.end)) {
            std::uint64_t next = run.end + 1;
            while (next < run.end + kResyncWithin && r.at(next) >= 0 && !chainAt(r, next, run.kind)) ++next;
            if (next >= run.end + kResyncWithin || r.at(next) < 0) break;
            const FrameRun more = frameRun(r, next, run.kind);
            run.end = more.end;
            run.frames += more.frames;
            run.dataEnded = more.dataEnded;
        }
        std::uint64_t end = run.end;
        if (r.has(end, "TAG") && r.holds(end, 128)) end += 128;
        return end;
    }
    return std::nullopt;
}

}  // namespace

bool HasContentSize(std::string_view e) {
    for (const char* known : {"JPG", "PNG", "ZIP", "PDF", "BMP", "RIFF", "WAV", "AVI", "CDR", "TAR", "MP3"})
        if (e == known) return true;
    return false;
}

std::optional<std::uint64_t> SizeFromContent(std::string_view e, ContentBytes& Bytes) {
    Reader r(Bytes);
    if (e == "JPG") return jpegSize(r);
    if (e == "PNG") return pngSize(r);
    if (e == "ZIP") return zipSize(r);
    if (e == "PDF") return pdfSize(r);
    if (e == "BMP") return bmpSize(r);
    if (e == "RIFF" || e == "WAV" || e == "AVI" || e == "CDR") return riffSize(r);
    if (e == "TAR") return tarSize(r);
    if (e == "MP3") return mp3Size(r);
    return std::nullopt;
}

}  // namespace tarvik::fat
