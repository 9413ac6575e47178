/*
 * Guesses a file's type from a block of its bytes, trying the tests in a fixed order and keeping
 * the first that matches: signatures at fixed offsets, then an <HTML> tag anywhere in the block,
 * then DXF or RTF headers in the first 32 bytes, and last an MPEG audio stream. DetectFileType
 * reports the extension together with a code that marks the MP3 case as a stream hit and every
 * other match as a file-start hit. DetectFileStart wraps that result into a FileTypeHit, with
 * Stream set only for the stream case.
 */
#include "fat/FileType.h"

#include "diskio/Helpers.h"
#include "fat/MpegAudio.h"
#include "util/BytePairs.h"
#include "util/ByteView.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

namespace tarvik::fat {

namespace {

// Only text in the first bytes of a block counts for the line test.
constexpr std::size_t kTextLineLimit = 32;
constexpr std::size_t kTarMagicOffset = 257;

// A plain linear search; the sets are only a few bytes long.
bool oneOf(std::uint8_t value, std::initializer_list<std::uint8_t> set) {
    return std::find(set.begin(), set.end(), value) != set.end();
}

// The form type sits at offset 8; any other RIFF form keeps the generic name "RIFF".
std::string riffKind(const ByteView& v) {
    if (v.hasAscii(8, "CDR")) return "CDR";
    if (v.hasAscii(8, "WAVE")) return "WAV";
    if (v.hasAscii(8, "AVI ")) return "AVI";
    return "RIFF";
}

bool isDbf(const ByteView& v) {
    // contains(0, 32) requires the block to hold at least 32 bytes before the zero bytes at 12,
    // 13, 30 and 31 are taken as evidence.
    return oneOf(v.u8or0(0), {0x03, 0x83, 0xF5, 0x8B, 0x8E}) && v.contains(0, 32) && v.u8or0(12) == 0 &&
           v.u8or0(13) == 0 && v.u8or0(30) == 0 && v.u8or0(31) == 0;
}

bool isPdf(const ByteView& v) {
    static constexpr std::array<std::uint8_t, 7> kPdf{0x25, 0x50, 0x44, 0x46, 0x2D, 0x31, 0x2E};
    // Only the versions 1.0 to 1.2 are taken.
    return v.startsWith(kPdf) && v.contains(7, 1) && oneOf(v.u8or0(7), {'0', '1', '2'});
}

bool hasHtmlTag(std::span<const std::uint8_t> data) {
    constexpr std::string_view kTag = "<HTML>";
    if (data.size() <= kTag.size()) return false;
    // The tag may start at any offset below Length - 6, so it never ends on the last byte.
    const std::size_t limit = data.size() - kTag.size();
    for (std::size_t at = 0;; ++at) {
        at = FindBytePair(data.data(), at, limit, '<', 0xFF, 'H');
        // No further candidate below the limit ends the search.
        if (at >= limit) return false;
        // memcmp is case-sensitive, so only the upper-case tag matches; on a mismatch the search
        // resumes one byte after the candidate.
        if (std::memcmp(data.data() + at, kTag.data(), kTag.size()) == 0) return true;
    }
}

// The signature tests at fixed offsets, in their order; empty when none matches.
std::string signatureOf(const ByteView& v) {
    static constexpr std::array<std::uint8_t, 8> kPng{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    static constexpr std::array<std::uint8_t, 7> kRar{0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00};
    static constexpr std::array<std::uint8_t, 4> kCompoundFile{0xD0, 0xCF, 0x11, 0xE0};
    // The two words read at offset 0 are empty when the block is too short, and an empty value
    // never equals a constant, so those tests simply fail.
    const auto w0 = v.u16le(0);
    const auto d0 = v.u32le(0);
    // The first passing test wins, so the order decides between overlapping signatures; for
    // example, the two-letter TIF test would also accept a block that a later test would take.
    if (v.u8or0(0) == 0xFF && v.u8or0(1) == 0xD8 && v.contains(0, 2)) return "JPG";
    if ((w0 && (*w0 == 0xA5DC || *w0 == 0xA5DB || *w0 == 0xA5EC)) || v.startsWith(kCompoundFile)) return "DOC";
    if (v.contains(0, 2) && v.u8or0(0) == 0x09 && oneOf(v.u8or0(1), {0x04, 0x02, 0x00, 0x08})) return "XLS";
    if (v.hasAscii(0, "BM")) return "BMP";
    if (v.hasAscii(0, "II") || v.hasAscii(0, "MM")) return "TIF";
    if (v.startsWith(kPng)) return "PNG";
    if (v.hasAscii(0, "RIFF")) return riffKind(v);
    if (v.hasAscii(0, "MZ")) return "EXE";
    if (isDbf(v)) return "DBF";
    if (d0 == 0x00035F3Fu) return "HLP";
    if (v.hasAscii(kTarMagicOffset, "ustar")) return "TAR";
    if (v.hasAscii(2, "-lh") || v.hasAscii(2, "-lz")) return "LZH";
    if (d0 == 0x04034B50u) return "ZIP";
    if (w0 == 0xEA60) return "ARJ";
    if (v.startsWith(kRar)) return "RAR";
    if (isPdf(v)) return "PDF";
    if (v.hasAscii(0, "MThd")) return "MID";
    if (v.hasAscii(4, "moov")) return "MOV";
    return {};
}

}  // namespace

std::string DetectTextHeader(std::span<const std::uint8_t> Data) {
    const char* cursor = reinterpret_cast<const char*>(Data.data());
    const char* limit = cursor + std::min(Data.size(), kTextLineLimit);
    // Neither header can be there without its key word: most blocks end here.
    const std::string_view window(cursor, static_cast<std::size_t>(limit - cursor));
    // The key words are looked for only inside the same 32-byte window that the line reader walks.
    if (window.find("SECTION") == std::string_view::npos && window.find("{\\rtf") == std::string_view::npos) return {};
    std::string last;
    // ReadTextLine advances cursor, so each call consumes one more line of the window.
    do {
        const std::string line = ReadTextLine(cursor, limit);
        last = line;
        if (line.find('0') != std::string::npos) {
            // A drawing-exchange file opens with the group codes 0 SECTION, 2 HEADER.
            last = ReadTextLine(cursor, limit);
            // continue in a do-while jumps to the condition, so a mismatch goes on with the line
            // just read; the walk ends on the first empty line, at the window's end or before it.
            if (last != "SECTION") continue;
            last = ReadTextLine(cursor, limit);
            if (last.find('2') == std::string::npos) continue;
            last = ReadTextLine(cursor, limit);
            // Lines "0", "SECTION", "2", "HEADER" in that order give DXF; the "0" and "2" lines
            // only need to contain that digit.
            if (last == "HEADER") return "DXF";
        } else if (line.find("{\\rtf") != std::string::npos) {
            return "RTF";
        }
    } while (!last.empty());
    return {};
}

bool DetectFileType(std::span<const std::uint8_t> Data, std::string& Extension, std::uint8_t& Code) {
    // Code is set even when nothing matches; Extension is written only on success.
    Code = kFileStartHit;
    const ByteView v(Data);
    std::string found = signatureOf(v);
    if (found.empty() && hasHtmlTag(Data)) found = "HTML";
    if (found.empty()) found = DetectTextHeader(Data);
    // The MP3 stream test runs only when every other test has failed.
    if (found.empty() && IsMpegAudioStream(Data)) {
        found = "MP3";
        Code = kStreamHit;
    }
    if (found.empty()) return false;
    Extension = found;
    return true;
}

std::optional<FileTypeHit> DetectFileStart(std::span<const std::uint8_t> Data) {
    FileTypeHit hit;
    std::uint8_t code = 0;
    if (!DetectFileType(Data, hit.Extension, code)) return std::nullopt;
    hit.Stream = code == kStreamHit;
    return hit;
}

}  // namespace tarvik::fat
