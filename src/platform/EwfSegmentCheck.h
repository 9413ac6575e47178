// Whether an EWF segment file (EnCase 1 to 6 form) is whole, from its own chain of sections:
// each section descriptor names where the next one starts, and the chain of every segment
// ends in a "next" section (more segments follow) or a "done" section (the last segment).
// A file that stops before its chain does was cut short, and says how long it should be.
//
//   File header (13 bytes): signature "EVF" 09 0D 0A FF 00, 01, segment number (u16), 00 00
//   Section descriptor (76 bytes, at 13 and then where the previous one points):
//   Offset | Size | Meaning
//   0x00   | 16   | type, ASCII padded with zeros ("header", "volume", "sectors", "next", ...)
//   0x10   | 8    | offset of the next section in this file ("next"/"done": its own offset)
//   0x18   | 8    | size of this section with its descriptor
//   0x20   | 40   | padding, then an Adler-32 of the first 72 bytes
#pragma once

#include <cstdint>
#include <functional>
#include <span>

namespace tarvik::platform {

struct EwfSegmentChain {
    enum class End { Next, Done, CutShort, Unreadable };
    End end = End::Unreadable;
    // CutShort: the bytes the file must hold at least for the section that runs past its end.
    std::uint64_t needs = 0;
};

// Follows the sections of a segment file of `fileSize` bytes; `read` fills its span from an
// offset of the file and says whether it could.
using ReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;
EwfSegmentChain WalkEwfSections(std::uint64_t fileSize, const ReadAt& read);

}  // namespace tarvik::platform
