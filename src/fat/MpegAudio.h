// MPEG audio frame headers (MPEG-1, MPEG-2 and MPEG-2.5, layers I to III) and the frame walk
// that tells an MP3 stream from other data. Pure: bytes in, values out.
//
// Frame header, four bytes, most significant bit first:
// Byte | Bits | Meaning
// 0    | 7-0  | 0xFF, the first eight bits of the frame sync
// 1    | 7-5  | 111, the rest of the frame sync
// 1    | 4-3  | version: 00 MPEG-2.5, 01 reserved, 10 MPEG-2, 11 MPEG-1
// 1    | 2-1  | layer: 00 reserved, 01 layer III, 10 layer II, 11 layer I
// 1    | 0    | protection: 0 means a 16-bit CRC follows the header (bytes 4-5, high byte first)
// 2    | 7-4  | bitrate index (0 free format, 15 invalid)
// 2    | 3-2  | sample-rate index (3 reserved)
// 2    | 1    | padding: one slot more (4 bytes in layer I, 1 byte otherwise)
// 3    | 7-6  | channel mode: 00 stereo, 01 joint stereo, 10 dual channel, 11 mono
// 3    | 5-4  | mode extension (joint stereo)
// 3    | 1-0  | emphasis (2 reserved)
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace tarvik::fat {

struct MpegFrameHeader {
    std::uint8_t VersionId = 0;  // the raw two bits
    std::uint8_t Layer = 0;      // 1, 2 or 3
    bool Protected = false;      // a CRC follows the header
    std::uint32_t Bitrate = 0;   // kbit/s
    std::uint32_t SampleRate = 0;
    std::uint8_t ChannelMode = 0;
    std::uint8_t ModeExtension = 0;
    std::uint16_t FrameLength = 0;  // bytes, header included (half for MPEG-2 and 2.5 layer III)
};

// The header at the start of Bytes (at least four bytes, frame sync included); absent when a
// field holds a reserved value or the frame, counted at the MPEG-1 factor, would be shorter
// than 32 bytes.
std::optional<MpegFrameHeader> DecodeMpegFrameHeader(std::span<const std::uint8_t> Bytes);

// Feeds the Bits low bits of Value, most significant first, into a CRC-16 with the
// polynomial 0x8005, the check of protected MPEG audio frames.
void Crc16Step(std::uint8_t Value, std::uint8_t Bits, std::uint16_t& Crc);

enum class FrameCheck { Valid, Invalid, Unchecked };

// The CRC of a protected frame that starts Frame (the bytes up to the end of the block):
// Valid or Invalid when the protected bits lie inside Frame and the layer's protected bit
// count is known (layers I and III), Unchecked otherwise.
FrameCheck CheckFrameCrc(const MpegFrameHeader& Header, std::span<const std::uint8_t> Frame);

// Frames in a row, each starting where the one before ends, that make a place where a walk
// takes an MP3 stream up (at its start, or again after a false sync or a damaged frame).
inline constexpr std::uint32_t kMpegChainFrames = 3;

// The frame walk: true when the block holds at least one valid frame per 512 bytes, counted
// along the chains of frames it holds. The walk takes the stream up only where
// kMpegChainFrames frames follow one another (fewer where the block ends first), so a sync
// pattern inside a frame's data neither ends it nor leads it astray. A protected header
// whose CRC fails is taken for no frame at all.
bool IsMpegAudioStream(std::span<const std::uint8_t> Block);

}  // namespace tarvik::fat
