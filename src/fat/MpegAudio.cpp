#include "fat/MpegAudio.h"

#include "util/BytePairs.h"
#include "util/ByteView.h"

#include <array>

namespace tarvik::fat {

namespace {

constexpr std::uint8_t kVersion25 = 0, kVersionReserved = 1, kVersion1 = 3;
constexpr std::uint8_t kModeJointStereo = 1, kModeMono = 3;
constexpr std::size_t kHeaderBytes = 4;
constexpr std::size_t kCrcBytes = 2;
constexpr std::uint16_t kShortestFrame = 32;

using BitrateRow = std::array<std::uint16_t, 15>;  // index 0 is the free format, not taken

// kbit/s by bitrate index: MPEG-1 layers I, II, III; MPEG-2 and 2.5 layer I, layers II and III.
constexpr BitrateRow kMpeg1Layer1{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448};
constexpr BitrateRow kMpeg1Layer2{0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384};
constexpr BitrateRow kMpeg1Layer3{0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320};
constexpr BitrateRow kMpeg2Layer1{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256};
constexpr BitrateRow kMpeg2Layer23{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160};

// Hz by sample-rate index, for MPEG-1; MPEG-2 halves them and MPEG-2.5 quarters them.
constexpr std::array<std::uint32_t, 3> kMpeg1SampleRates{44100, 48000, 32000};

// The first position from `pos` on, below `limit`, where a frame sync can start (a 0xFF byte
// whose next byte has its top three bits set); `limit` when there is none. Random data holds
// a 0xFF every 256 bytes but a sync only every 2 KiB. The byte after `limit` must be readable.
std::size_t nextSyncCandidate(const std::uint8_t* bytes, std::size_t pos, std::size_t limit) {
    return FindBytePair(bytes, pos, limit, 0xFF, 0xE0, 0xE0);
}

const BitrateRow& bitrateRow(std::uint8_t versionId, std::uint8_t layer) {
    if (versionId == kVersion1) return layer == 1 ? kMpeg1Layer1 : layer == 2 ? kMpeg1Layer2 : kMpeg1Layer3;
    return layer == 1 ? kMpeg2Layer1 : kMpeg2Layer23;
}

std::uint32_t sampleRate(std::uint8_t versionId, std::uint8_t index) {
    const std::uint32_t rate = kMpeg1SampleRates[index];
    return versionId == kVersion1 ? rate : versionId == kVersion25 ? rate / 4 : rate / 2;
}

// The bits that the CRC protects after the CRC word: layer I its bit allocation, layer III
// its side information. 0 where the count depends on tables this check does not carry (layer II).
std::uint32_t protectedBits(const MpegFrameHeader& h) {
    const bool mono = h.ChannelMode == kModeMono;
    if (h.Layer == 3) {
        if (h.VersionId == kVersion1) return mono ? 17 * 8 : 32 * 8;
        return mono ? 9 * 8 : 17 * 8;
    }
    if (h.Layer == 1) {
        // Four allocation bits per subband and channel; joint stereo shares the subbands
        // from its bound on.
        constexpr std::uint32_t kSubbands = 32;
        if (mono) return kSubbands * 4;
        if (h.ChannelMode != kModeJointStereo) return 2 * kSubbands * 4;
        const std::uint32_t bound = 4u * (h.ModeExtension + 1u);
        return (2 * bound + (kSubbands - bound)) * 4;
    }
    return 0;
}

}  // namespace

std::optional<MpegFrameHeader> DecodeMpegFrameHeader(std::span<const std::uint8_t> Bytes) {
    const ByteView v(Bytes);
    if (!v.contains(0, kHeaderBytes)) return std::nullopt;
    const std::uint8_t b1 = v.u8or0(1), b2 = v.u8or0(2), b3 = v.u8or0(3);
    if (v.u8or0(0) != 0xFF || (b1 & 0xE0) != 0xE0) return std::nullopt;
    MpegFrameHeader h;
    h.VersionId = (b1 >> 3) & 3;
    const std::uint8_t layerBits = (b1 >> 1) & 3;
    h.Protected = (b1 & 1) == 0;
    const std::uint8_t bitrateIndex = b2 >> 4;
    const std::uint8_t rateIndex = (b2 >> 2) & 3;
    const std::uint32_t padding = (b2 >> 1) & 1;
    h.ChannelMode = b3 >> 6;
    h.ModeExtension = (b3 >> 4) & 3;
    const std::uint8_t emphasis = b3 & 3;
    if (h.VersionId == kVersionReserved || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3 || emphasis == 2)
        return std::nullopt;
    h.Layer = static_cast<std::uint8_t>(4 - layerBits);
    h.Bitrate = bitrateRow(h.VersionId, h.Layer)[bitrateIndex];
    h.SampleRate = sampleRate(h.VersionId, rateIndex);
    // Layers II and III carry 1,152 samples a frame, layer I 384; MPEG-2 and 2.5 layer III
    // carry half as many, so their frames are half as long. The shortest frame is judged at
    // the full factor, so which headers count as valid does not depend on the version.
    const std::uint32_t bitsPerSecond = h.Bitrate * 1000;
    const std::uint32_t slots = h.Layer == 1 ? (12 * bitsPerSecond / h.SampleRate + padding) * 4
                                             : 144 * bitsPerSecond / h.SampleRate + padding;
    if (slots < kShortestFrame) return std::nullopt;
    const bool halfFrames = h.Layer == 3 && h.VersionId != kVersion1;
    h.FrameLength = static_cast<std::uint16_t>(halfFrames ? 72 * bitsPerSecond / h.SampleRate + padding : slots);
    return h;
}

void Crc16Step(std::uint8_t Value, std::uint8_t Bits, std::uint16_t& Crc) {
    for (int bit = Bits - 1; bit >= 0; --bit) {
        const bool in = ((Value >> bit) & 1) != 0;
        const bool top = (Crc & 0x8000) != 0;
        Crc = static_cast<std::uint16_t>(Crc << 1);
        if (in != top) Crc ^= 0x8005;
    }
}

FrameCheck CheckFrameCrc(const MpegFrameHeader& Header, std::span<const std::uint8_t> Frame) {
    const std::uint32_t bits = protectedBits(Header);
    const std::size_t dataStart = kHeaderBytes + kCrcBytes;
    const ByteView v(Frame);
    if (bits == 0 || !v.contains(dataStart, (bits + 7) / 8)) return FrameCheck::Unchecked;
    std::uint16_t crc = 0xFFFF;
    Crc16Step(v.u8or0(2), 8, crc);
    Crc16Step(v.u8or0(3), 8, crc);
    for (std::uint32_t i = 0; i < bits / 8; ++i) Crc16Step(v.u8or0(dataStart + i), 8, crc);
    if (const std::uint32_t rest = bits % 8; rest != 0)
        Crc16Step(static_cast<std::uint8_t>(v.u8or0(dataStart + bits / 8) >> (8 - rest)),
                  static_cast<std::uint8_t>(rest), crc);
    const std::uint16_t stored = static_cast<std::uint16_t>(v.u8or0(4) << 8 | v.u8or0(5));
    return crc == stored ? FrameCheck::Valid : FrameCheck::Invalid;
}

namespace {

// The frame at pos of a block, when it is one: a valid header of the stream's kind (the
// first frame's version, layer and sample rate, when one is given) and, when protected,
// a CRC that does not fail.
std::optional<MpegFrameHeader> frameAt(std::span<const std::uint8_t> block, std::size_t pos,
                                       const std::optional<MpegFrameHeader>& kind) {
    if (pos + kHeaderBytes > block.size()) return std::nullopt;
    const auto frame = block.subspan(pos);
    const auto header = DecodeMpegFrameHeader(frame);
    if (!header) return std::nullopt;
    if (kind && (header->VersionId != kind->VersionId || header->Layer != kind->Layer ||
                 header->SampleRate != kind->SampleRate))
        return std::nullopt;
    // A protected header whose CRC fails is a sync pattern inside the audio data. A frame
    // whose protected bits run past the block cannot be checked; its header alone decides.
    if (header->Protected && CheckFrameCrc(*header, frame) == FrameCheck::Invalid) return std::nullopt;
    return header;
}

// Whether a stream can be taken up at pos: kMpegChainFrames frames in a row, each where the
// one before ends, or as many as there are before the block ends (a short block holds one
// or two).
bool chainStartsAt(std::span<const std::uint8_t> block, std::size_t pos) {
    const auto kind = frameAt(block, pos, std::nullopt);
    auto frame = kind;
    for (std::uint32_t n = 1; frame && n < kMpegChainFrames; ++n) {
        pos += frame->FrameLength;
        if (pos + kHeaderBytes > block.size()) return true;
        frame = frameAt(block, pos, kind);
    }
    return frame.has_value();
}

}  // namespace

bool IsMpegAudioStream(std::span<const std::uint8_t> Block) {
    const std::size_t length = Block.size();
    if (length <= kHeaderBytes) return false;
    std::uint32_t count = 0;
    std::size_t pos = 0;
    const std::size_t limit = length - kHeaderBytes;
    while (pos < limit) {
        // A sync pattern inside a frame's data (a cluster from the middle of a file starts
        // mid-frame) or a damaged frame breaks the walk without ending it: it takes the stream
        // up again where a chain of frames starts.
        pos = nextSyncCandidate(Block.data(), pos, limit);
        if (pos >= limit) break;
        if (!chainStartsAt(Block, pos)) {
            ++pos;
            continue;
        }
        const auto kind = frameAt(Block, pos, std::nullopt);
        for (auto frame = kind; frame; frame = frameAt(Block, pos, kind)) {
            pos += frame->FrameLength;
            ++count;
        }
    }
    // At least one frame, also for a block shorter than 512 bytes.
    const std::size_t needed = std::max<std::size_t>(1, length / 512);
    return count >= needed;
}

}  // namespace tarvik::fat
