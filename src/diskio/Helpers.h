// Stateless helpers shared by the FAT half: date and number text, a wildcard matcher,
// byte tests, a line reader, a path shortener, and thin wrappers over the platform's
// type-name and free-space queries. Texts are UTF-8.
#pragma once

#include "util/Hex.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvik {

class EngineContext;

// Results longer than this many characters are cut.
inline constexpr std::size_t kMaxHelperText = 255;

// The calendar fields of the time and date words of a FAT directory entry:
//   date: bits 0-4 day (1..31), 5-8 month (1..12), 9-15 years since 1980;
//   time: bits 0-4 seconds / 2 (0..29), 5-10 minutes (0..59), 11-15 hours (0..23).
struct FatStamp {
    unsigned year, month, day, hour, minute, second;
};
// nullopt when a field is out of range (no date at all, month 0 or 13 to 15, day 0 or past
// the month's end, hour 24 to 31, minute 60 to 63, second 60 or 62), as entries that are no
// short entries (a long-name piece, a damaged sector) hold them: such a stamp is shown empty.
std::optional<FatStamp> DecodeFatDateTime(std::uint16_t time, std::uint16_t date);

// "DD.MM.YYYY HH:MM" from the time and date words of a FAT directory entry; "" when
// DecodeFatDateTime finds a field out of range.
std::string FatDateTimeToText(std::uint16_t time, std::uint16_t date);

// UTF-16 units to UTF-8, stopping before the first 0 unit or after maxChars units. Unlike a
// byte-wise copy it keeps every character: "Łódź" stays "Łódź".
std::string WideToText(std::span<const std::uint16_t> source, std::uint8_t maxChars);

// Wildcard match: anyChar matches one character, anyString any run; the whole text must match.
bool MatchesMask(std::string_view text, std::string_view mask, char anyChar = '?', char anyString = '*',
                 bool caseSensitive = false);

std::string UIntToText(std::uint32_t value);

// True when data begins with the bytes of pattern (an empty pattern always matches).
bool BytesEqual(std::span<const std::uint8_t> data, std::string_view pattern);

// The number of positions below count at which a and b differ; 0 for count <= 0.
std::int32_t CountDifferentBytes(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                 std::int32_t count);

// Reads one line ending in CR LF from [cursor, limit) and moves the cursor past it.
std::string ReadTextLine(const char*& cursor, const char* limit);

// Shortens a path for a caption by replacing the folders after the first separator with
// "...": "C:\...\Data\file.txt". Both "\" and "/" separate.
std::string ShortenPath(std::string_view path, std::int32_t maxLen);

// True when the context's disk paths are the NT family's (always on Linux, unless the
// emulated 9x layer is selected).
bool IsWindowsNT(EngineContext& Engine);

// The file attribute that marks a folder.
inline constexpr std::uint32_t kAttrDirectory = 0x10;

struct ShellFileType {
    std::string typeName;
    int iconIndex = 0;
};
// Icon indexes of the engine's type table.
enum ShellIcon : int { siFile = 0, siFolder, siText, siImage, siAudio, siVideo, siArchive, siProgram, siDocument };

// The type name and icon of a file name as the desktop would show it ("Text Document"): the
// desktop program's name (EngineContext::ShellTypeNames, its MIME database) where the
// context given offers one, else the engine's small table.
ShellFileType GetShellFileType(std::string_view name, std::uint32_t attributes, const EngineContext* desktop = nullptr);
// The type name alone; false when none is known.
bool GetShellTypeName(std::string_view name, std::uint32_t attributes, std::string& typeName,
                      const EngineContext* desktop = nullptr);

// Free bytes on the file system holding rootPath; 0 when it cannot be asked.
std::uint64_t GetFreeBytes(const std::string& rootPath);

// The root to ask for free space: "D:\" for a drive path, else the nearest existing folder.
std::string DriveRootOf(const std::string& path);

}  // namespace tarvik
