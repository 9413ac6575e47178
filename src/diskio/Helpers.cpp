/*
 * Implements the FAT half's text and byte helpers. Text is decoded to code points wherever
 * characters must be counted or compared (the mask matcher, the path shortener) and encoded again
 * afterwards, so a multi-byte character is never split. Several results pass through cut, which
 * keeps at most kMaxHelperText characters. Type names come from the context's desktop hook when it
 * answers, else from a fixed extension table.
 */
#include "diskio/Helpers.h"

#include "diskio/DiskServices.h"
#include "ports/EngineContext.h"
#include "platform/Desktop.h"
#include "util/Digits.h"
#include "util/Utf.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <utility>

namespace tarvik {

namespace {

std::string cut(std::string text) { return utf8Prefix(text, kMaxHelperText); }

// UTF-8 to code points; a byte that starts no valid sequence stands for itself.
std::u32string codePoints(std::string_view text) {
    std::u32string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Counts the continuation bytes a lead byte announces: 0xC3 0xA9 gives extra = 1 and cp =
        // 0x03 through the mask 0x1F, then (0x03 << 6) | 0x29 = 0xE9. ASCII and stray continuation
        // bytes get extra = 0 and take the single-byte branch below.
        const std::size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // A sequence cut short by the end of the text is not valid, so its lead byte is kept as
        // itself.
        bool valid = extra > 0 && i + extra < text.size();
        char32_t cp = c & (0x3F >> extra);
        for (std::size_t k = 1; valid && k <= extra; ++k) {
            const auto d = static_cast<unsigned char>(text[i + k]);
            valid = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        if (!valid) {
            out += c;
            ++i;
        } else {
            out += cp;
            i += 1 + extra;
        }
    }
    return out;
}

std::string toUtf8(std::u32string_view points) {
    std::string out;
    for (char32_t cp : points) appendUtf8(out, cp);
    return out;
}

// Case folding covers ASCII letters only, so "é" and "É" differ even when the match ignores case.
char32_t upperAscii(char32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// Greedy matching that returns only to the last star: at most text × mask steps, where
// trying every split at every star took exponential time on masks such as "*?*?*?...".
bool matches(std::u32string_view text, std::u32string_view mask, char32_t anyChar, char32_t anyString,
             bool caseSensitive) {
    const auto same = [&](char32_t m, char32_t t) {
        return m == anyChar || (caseSensitive ? m == t : upperAscii(m) == upperAscii(t));
    };
    // Worked case: text "abcd", mask "a*d": after 'a' the star records m = 1, t = 1; 'd' fails
    // against 'b' and 'c', each failure restarting the mask after the star one character later,
    // until 'd' meets 'd'.
    std::size_t t = 0, m = 0;
    std::size_t star = std::u32string_view::npos, starText = 0;
    while (t < text.size()) {
        if (m < mask.size() && mask[m] == anyString) {
            star = m++;
            starText = t;
        } else if (m < mask.size() && same(mask[m], text[t])) {
            ++m;
            ++t;
        } else if (star != std::u32string_view::npos) {
            m = star + 1;  // the last star takes one more character
            t = ++starText;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == anyString) ++m;
    return m == mask.size();
}

struct KnownType {
    std::string_view extension;  // a view, so that a comparison looks at the length first
    const char* name;
    ShellIcon icon;
};
constexpr std::array<KnownType, 40> kKnownTypes = {{
    {"txt", "Text Document", siText},         {"log", "Text Document", siText},
    {"ini", "Configuration Settings", siText}, {"csv", "CSV File", siText},
    {"htm", "HTML Document", siDocument},     {"html", "HTML Document", siDocument},
    {"xml", "XML Document", siText},          {"json", "JSON File", siText},
    {"doc", "Word Document", siDocument},     {"docx", "Word Document", siDocument},
    {"xls", "Spreadsheet", siDocument},       {"xlsx", "Spreadsheet", siDocument},
    {"ppt", "Presentation", siDocument},      {"pptx", "Presentation", siDocument},
    {"odt", "OpenDocument Text", siDocument}, {"rtf", "Rich Text Document", siDocument},
    {"pdf", "PDF Document", siDocument},      {"jpg", "JPEG Image", siImage},
    {"jpeg", "JPEG Image", siImage},          {"png", "PNG Image", siImage},
    {"gif", "GIF Image", siImage},            {"bmp", "Bitmap Image", siImage},
    {"tif", "TIFF Image", siImage},           {"tiff", "TIFF Image", siImage},
    {"mp3", "MP3 Audio", siAudio},            {"wav", "Wave Sound", siAudio},
    {"ogg", "Ogg Audio", siAudio},            {"flac", "FLAC Audio", siAudio},
    {"avi", "AVI Video", siVideo},            {"mp4", "MPEG-4 Video", siVideo},
    {"mpg", "MPEG Video", siVideo},           {"mkv", "Matroska Video", siVideo},
    {"zip", "ZIP Archive", siArchive},        {"rar", "RAR Archive", siArchive},
    {"gz", "Gzip Archive", siArchive},        {"7z", "7-Zip Archive", siArchive},
    {"exe", "Application", siProgram},        {"com", "MS-DOS Application", siProgram},
    {"bat", "Batch File", siProgram},         {"dll", "Application Extension", siProgram},
}};

// The part after the last dot, lowercased: "archive.tar.GZ" gives "gz" and ".profile" gives
// "profile"; "name." or a name with no dot gives an empty string.
std::string extensionOf(std::string_view name) {
    const auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
    std::string ext(name.substr(dot + 1));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

}  // namespace

std::optional<FatStamp> DecodeFatDateTime(std::uint16_t time, std::uint16_t date) {
    // Worked time word 0x6B2F: 0x6B2F >> 11 = 13 hours, (0x6B2F >> 5) & 0x3F = 25 minutes, (0x6B2F
    // & 0x1F) * 2 = 30 seconds.
    const FatStamp s{1980u + (date >> 9), (date >> 5) & 0x0Fu, date & 0x1Fu,
                     unsigned(time >> 11), (time >> 5) & 0x3Fu, (time & 0x1Fu) * 2u};
    static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (s.month < 1 || s.month > 12 || s.day < 1) return std::nullopt;
    const bool leap = s.year % 4 == 0 && (s.year % 100 != 0 || s.year % 400 == 0);
    if (s.day > kDays[s.month - 1] + (s.month == 2 && leap ? 1u : 0u)) return std::nullopt;
    if (s.hour > 23 || s.minute > 59 || s.second > 59) return std::nullopt;
    return s;
}

std::string FatDateTimeToText(std::uint16_t time, std::uint16_t date) {
    const auto s = DecodeFatDateTime(time, date);
    if (!s) return "";
    // "DD.MM.YYYY hh:mm": every field is in range, the year four digits (1980 to 2107).
    char text[16];
    char* at = PutDigits(text, s->day, 2);
    *at++ = '.';
    at = PutDigits(at, s->month, 2);
    *at++ = '.';
    at = PutDigits(at, s->year, 4);
    *at++ = ' ';
    at = PutDigits(at, s->hour, 2);
    *at++ = ':';
    at = PutDigits(at, s->minute, 2);
    // The string is taken from the range [text, at), so the buffer needs no terminating zero; the
    // seconds are not shown.
    return std::string(text, at);
}

std::string WideToText(std::span<const std::uint16_t> source, std::uint8_t maxChars) {
    std::size_t n = 0;
    while (n < source.size() && n < maxChars && source[n] != 0) ++n;
    return cut(utf16ToUtf8(source.first(n)));
}

bool MatchesMask(std::string_view text, std::string_view mask, char anyChar, char anyString, bool caseSensitive) {
    const char32_t one = static_cast<unsigned char>(anyChar), any = static_cast<unsigned char>(anyString);
    std::u32string pattern = codePoints(mask);
    // A star followed by more of the mask leaves at least one character for that rest, so a
    // mask that ends in two or more stars needs one character for them: "?*" says the same.
    std::size_t stars = 0;
    while (stars < pattern.size() && pattern[pattern.size() - 1 - stars] == any) ++stars;
    // Worked case: "abc**" becomes "abc?*", so "abc" no longer matches while "abcd" does; a mask
    // ending in a single star is left alone and still matches "abc".
    if (stars >= 2) pattern.replace(pattern.size() - stars, stars, {one, any});
    return matches(codePoints(text), pattern, one, any, caseSensitive);
}

std::string UIntToText(std::uint32_t value) { return std::to_string(value); }

bool BytesEqual(std::span<const std::uint8_t> data, std::string_view pattern) {
    if (pattern.size() > data.size()) return false;
    for (std::size_t i = 0; i < pattern.size(); ++i)
        if (data[i] != static_cast<std::uint8_t>(pattern[i])) return false;
    return true;
}

std::int32_t CountDifferentBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                 std::int32_t count) {
    if (count <= 0) return 0;
    // Positions past the shorter span are not counted: a count of 10 with spans of 4 and 8 bytes
    // compares only 4 positions.
    const std::size_t n = std::min({static_cast<std::size_t>(count), a.size(), b.size()});
    std::int32_t differ = 0;
    for (std::size_t i = 0; i < n; ++i) differ += a[i] != b[i];
    return differ;
}

std::string ReadTextLine(const char*& cursor, const char* limit) {
    std::string line;
    while (cursor < limit && *cursor != '\r' && *cursor != '\n') line += *cursor++;
    // The line ends in CR LF, or in a lone CR or LF; none of its characters is lost.
    if (cursor < limit) {
        // A CR at the last position before limit counts as a lone CR, so "ab\n\r" yields "ab" and
        // then an empty line.
        const bool crlf = *cursor == '\r' && cursor + 1 < limit && cursor[1] == '\n';
        cursor += crlf ? 2 : 1;
    }
    // The cursor has already passed the whole line, so characters beyond kMaxHelperText are
    // dropped, not returned by the next call.
    return cut(line);
}

std::string ShortenPath(std::string_view path, std::int32_t maxLen) {
    const std::u32string p = codePoints(path);
    const auto length = static_cast<std::int64_t>(p.size());
    std::int64_t first = 0, last = 0, cutLen = 0;
    // Scans separators until the shortened length, length - cutLen + 5, fits maxLen. Worked:
    // "C:\Users\Me\Data\file.txt" (25 code points) with maxLen 20 stops at the third separator
    // with cutLen 10, giving "C:\...\Data\file.txt" of exactly 20.
    for (std::int64_t i = 1; i < length && length - cutLen + 5 > maxLen; ++i) {
        const char32_t c = p[static_cast<std::size_t>(i - 1)];
        if (c != '\\' && c != '/') continue;
        if (first == 0) {
            first = i;
        } else {
            last = i;
            cutLen = i - first + 1;
        }
    }
    // A path that already fits, or that has fewer than two separators, is returned as given and
    // uncut, even when it is longer than maxLen.
    if (cutLen <= 0) return std::string(path);
    std::u32string out = p.substr(0, static_cast<std::size_t>(first));
    out += U"...";
    out += p.substr(static_cast<std::size_t>(last - 1));
    return cut(toUtf8(out));
}

bool IsWindowsNT(EngineContext& Engine) { return DisksOf(Engine).Family == platform::PlatformFamily::WindowsNT; }

ShellFileType GetShellFileType(std::string_view name, std::uint32_t attributes, const EngineContext* desktop) {
    const bool folder = (attributes & kAttrDirectory) != 0;
    ShellFileType type;
    if (folder) {
        type = {"File Folder", siFolder};
    } else {
        const std::string ext = extensionOf(name);
        // An empty extension gives "File"; a non-empty one starts with an empty name, which the
        // table or the fallback below fills in.
        type = {ext.empty() ? "File" : "", siFile};
        for (const auto& known : kKnownTypes)
            if (ext == known.extension) {
                type = {known.name, known.icon};
                break;  // each extension is listed once
            }
        if (type.typeName.empty()) {
            std::string upper = ext;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            // An unlisted extension is named from its upper-cased form: "report.abc" gives "ABC
            // File".
            type.typeName = upper + " File";
        }
    }
    // A non-empty answer from the desktop hook replaces the table's name for files and folders
    // alike; the icon stays the table's.
    if (desktop && desktop->ShellTypeNames)
        if (std::string fromDesktop = desktop->ShellTypeNames(name, folder); !fromDesktop.empty())
            type.typeName = std::move(fromDesktop);
    type.typeName = cut(type.typeName);
    return type;
}

bool GetShellTypeName(std::string_view name, std::uint32_t attributes, std::string& typeName,
                      const EngineContext* desktop) {
    typeName = GetShellFileType(name, attributes, desktop).typeName;
    return true;
}

std::uint64_t GetFreeBytes(const std::string& rootPath) { return platform::freeBytesAt(rootPath); }

std::string DriveRootOf(const std::string& path) {
    // A drive-letter path gives its root whatever the host, keeping the letter's case: "d:\x"
    // gives "d:\".
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        return std::string(1, path[0]) + ":\\";
    std::filesystem::path p = std::filesystem::absolute(path.empty() ? "." : path);
    std::error_code ec;
    // Climbs to the nearest existing folder; at the root parent_path equals the path, which ends
    // the climb, and errors land in ec and count as no folder. E.g. "/home/u/new/a.txt" with no
    // "new" gives "/home/u".
    while (!std::filesystem::is_directory(p, ec) && p.has_parent_path() && p != p.parent_path())
        p = p.parent_path();
    return p.string();
}

}  // namespace tarvik
