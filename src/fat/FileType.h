// File type detection: whether a block of data (one cluster) is the beginning of a file of a
// known type, and the extension such a file gets. Pure: bytes in, a verdict out.
//
// Signatures, tried in this order (offsets from the block's start, text compared as it stands):
// Offset | Bytes                                         | Extension
// 0      | FF D8                                         | JPG
// 0      | u16 A5DC, A5DB or A5EC; or D0 CF 11 E0        | DOC
// 0      | 09, then 04, 02, 00 or 08                     | XLS
// 0      | "BM"                                          | BMP
// 0      | "II" or "MM"                                  | TIF
// 0      | 89 "PNG" 0D 0A 1A 0A                          | PNG
// 0, 8   | "RIFF", then "CDR" / "WAVE" / "AVI " / other  | CDR, WAV, AVI, RIFF
// 0      | "MZ"                                          | EXE
// 0      | 03, 83, F5, 8B or 8E with 0 at 12, 13, 30, 31 | DBF
// 0      | u32 0x00035F3F                                | HLP
// 257    | "ustar"                                       | TAR
// 2      | "-lh" or "-lz"                                | LZH
// 0      | u32 0x04034B50 ("PK" 03 04)                   | ZIP
// 0      | u16 0xEA60                                    | ARJ
// 0      | "Rar!" 1A 07 00                               | RAR
// 0      | "%PDF-1." and 0, 1 or 2                       | PDF
// 0      | "MThd"                                        | MID
// 4      | "moov"                                        | MOV
// any    | "<HTML>"                                      | HTML
// 0..31  | text lines: 0 / SECTION / 2 / HEADER         | DXF
// 0..31  | a text line with "{\rtf" and no "0"          | RTF
// any    | MPEG audio frames, one per 512 bytes at least | MP3 (code 2)
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace tarvik::fat {

// What a hit means for the search that runs the detector over consecutive clusters.
inline constexpr std::uint8_t kFileStartHit = 1;  // the block starts a file
inline constexpr std::uint8_t kStreamHit = 2;     // any block of the file: consecutive hits are one file

// True when Data starts a file of a known type; Extension names it, Code says how (Code is 1
// whatever the result, unless the MP3 walk matched).
bool DetectFileType(std::span<const std::uint8_t> Data, std::string& Extension, std::uint8_t& Code);

// A block that starts a file of a known type, as the searches carry it.
struct FileTypeHit {
    std::string Extension;
    bool Stream = false;  // a stream type (kStreamHit): any block of the file hits
    bool operator==(const FileTypeHit&) const = default;
};
// DetectFileType as a value: the hit, or nothing when Data starts no known file.
std::optional<FileTypeHit> DetectFileStart(std::span<const std::uint8_t> Data);

// The two text formats recognised by their first lines: "DXF", "RTF" or empty.
std::string DetectTextHeader(std::span<const std::uint8_t> Data);

}  // namespace tarvik::fat
