// File type detection on crafted blocks: every signature in its order, the text-line test and
// the MPEG audio frame walk with its CRC check.
#include "fat/FileType.h"
#include "fat/MpegAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace tarvik::fat {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Block(std::initializer_list<std::uint8_t> start, std::size_t size = 512) {
    Bytes b(size, 0);
    std::copy(start.begin(), start.end(), b.begin());
    return b;
}

Bytes TextBlock(const std::string& text, std::size_t at = 0, std::size_t size = 512) {
    Bytes b(size, 0);
    std::memcpy(b.data() + at, text.data(), text.size());
    return b;
}

struct Detected {
    bool found = false;
    std::string extension;
    std::uint8_t code = 0;
};

Detected Detect(const Bytes& b) {
    Detected d;
    d.code = 99;
    d.found = DetectFileType(b, d.extension, d.code);
    return d;
}

struct SignatureCase {
    const char* what;
    Bytes block;
    const char* extension;  // "" for nothing
};

TEST(DetectFileType, SignaturesInTheirOrder) {
    Bytes dbf = Block({0x03, 0x7C, 0x01, 0x01, 5, 0, 0, 0, 0x41, 0});
    Bytes dbfWithByte12 = dbf;
    dbfWithByte12[12] = 1;
    const std::vector<SignatureCase> cases = {
        {"JPEG/JFIF", Block({0xFF, 0xD8, 0xFF, 0xE0}), "JPG"},
        {"compound file", Block({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), "DOC"},
        {"Word 2", Block({0xDB, 0xA5}), "DOC"},
        {"Word for DOS", Block({0xEC, 0xA5}), "DOC"},
        {"BIFF", Block({0x09, 0x08, 0x10, 0x00}), "XLS"},
        {"BIFF with another second byte", Block({0x09, 0x05}), ""},
        {"bitmap", TextBlock("BM6"), "BMP"},
        {"TIFF little-endian", TextBlock("II*"), "TIF"},
        {"TIFF big-endian", TextBlock("MM"), "TIF"},
        {"PNG", Block({0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A}), "PNG"},
        {"RIFF WAVE", TextBlock("RIFF\x24\x08\x01\x02WAVEfmt "), "WAV"},
        {"RIFF CorelDRAW: three bytes compared", TextBlock("RIFF1234CDRA"), "CDR"},
        {"RIFF AVI", TextBlock("RIFF1234AVI LIST"), "AVI"},
        {"RIFF without a known form", TextBlock("RIFF1234WEBP"), "RIFF"},
        {"DOS program", TextBlock("MZ\x90"), "EXE"},
        {"dBASE", dbf, "DBF"},
        {"dBASE-like with byte 12 set", dbfWithByte12, ""},
        {"help file", Block({0x3F, 0x5F, 0x03, 0x00}), "HLP"},
        {"tar", TextBlock("ustar", 257), "TAR"},
        {"LHA -lh5-", TextBlock("\x21\x2D-lh5-"), "LZH"},
        {"LHA -lz4-", TextBlock("\x21\x2D-lz4-"), "LZH"},
        {"ZIP local header", Block({0x50, 0x4B, 0x03, 0x04}), "ZIP"},
        {"ARJ", Block({0x60, 0xEA}), "ARJ"},
        {"RAR", Block({0x52, 0x61, 0x72, 0x21, 0x1A, 0x07, 0x00}), "RAR"},
        {"PDF 1.0", TextBlock("%PDF-1.0\n"), "PDF"},
        {"PDF 1.2", TextBlock("%PDF-1.2\n"), "PDF"},
        {"PDF 1.4 is not taken", TextBlock("%PDF-1.4\n"), ""},
        {"MIDI", TextBlock("MThd"), "MID"},
        {"HTML tag inside", TextBlock("<!DOCTYPE x>\r\n<HTML><BODY>"), "HTML"},
        {"HTML tag in lower case", TextBlock("<html><body>"), ""},
        {"zeros", Bytes(512, 0), ""},
        // Earlier tests win: a JPEG whose bytes 257.. say ustar is still a JPEG.
        {"JPEG before tar", [] { Bytes b = TextBlock("ustar", 257); b[0] = 0xFF, b[1] = 0xD8; return b; }(), "JPG"},
    };
    for (const auto& c : cases) {
        const Detected d = Detect(c.block);
        EXPECT_EQ(d.found, c.extension[0] != '\0') << c.what;
        if (d.found) {
            EXPECT_EQ(d.extension, c.extension) << c.what;
        }
        EXPECT_EQ(d.code, kFileStartHit) << c.what;
    }
}

TEST(DetectFileType, QuickTimeAtomNeedsItsOwnBytes) {
    // "moov" at 4 behind a size word with zero bytes in it.
    Bytes b(512, 0);
    std::memcpy(b.data() + 4, "moov", 4);
    EXPECT_EQ(Detect(b).extension, "MOV");
}

TEST(DetectFileType, HtmlTagMustEndBeforeTheLastByte) {
    Bytes b(512, 'x');
    std::memcpy(b.data() + 506, "<HTML>", 6);  // i = Length - 6 is not taken
    EXPECT_FALSE(Detect(b).found);
    std::memcpy(b.data() + 505, "<HTML>", 6);
    EXPECT_EQ(Detect(b).extension, "HTML");
}

TEST(DetectFileType, TextLinesInTheFirst32Bytes) {
    const std::vector<std::pair<std::string, const char*>> cases = {
        {"0\r\nSECTION\r\n2\r\nHEADER\r\n", "DXF"},
        {"  0\r\nSECTION\r\n  2\r\nHEADER\r\n", "DXF"},
        {"999\r\ncomment\r\n0\r\nSECTION\r\n2\r\nHEADER\r\n", ""},  // HEADER lies past byte 32
        {"  0\r\nSECTION\r\n  2\r\nENTITIES\r\n", ""},
        {"{\\rtf1\\ansi\r\n", "RTF"},
        {"{\\rtf1\\ansi\\deff0\r\n", ""},  // the line holds a 0: taken as a group code
        {"\r\n{\\rtf1\\ansi\r\n", ""},     // an empty first line ends the test
        {"title\r\n{\\rtf1\r\n", "RTF"},
    };
    for (const auto& [text, extension] : cases) {
        const Detected d = Detect(TextBlock(text));
        EXPECT_EQ(d.found, extension[0] != '\0') << text;
        if (d.found) {
            EXPECT_EQ(d.extension, extension) << text;
        }
    }
}

// Header bytes 1..3 of a frame: version id, layer bits, protection bit, bitrate and rate index,
// padding, channel mode, emphasis.
std::array<std::uint8_t, 4> Header(int version, int layerBits, bool crc, int bitrate, int rate, int pad = 0,
                                   int mode = 0, int emphasis = 0) {
    return {0xFF, static_cast<std::uint8_t>(0xE0 | version << 3 | layerBits << 1 | (crc ? 0 : 1)),
            static_cast<std::uint8_t>(bitrate << 4 | rate << 2 | pad << 1),
            static_cast<std::uint8_t>(mode << 6 | emphasis)};
}

TEST(MpegFrameHeader, LengthsForEveryVersionAndLayer) {
    struct Case {
        const char* what;
        std::array<std::uint8_t, 4> header;
        int layer;
        std::uint32_t bitrate, rate;
        std::uint16_t length;
    };
    const Case cases[] = {
        {"MPEG-1 III 128k 44.1k", Header(3, 1, false, 9, 0), 3, 128, 44100, 417},
        {"MPEG-1 III padded", Header(3, 1, false, 9, 0, 1), 3, 128, 44100, 418},
        {"MPEG-1 III 320k 32k", Header(3, 1, false, 14, 2), 3, 320, 32000, 1440},
        {"MPEG-1 II 384k 48k", Header(3, 2, false, 14, 1), 2, 384, 48000, 1152},
        {"MPEG-1 I 448k 32k", Header(3, 3, false, 14, 2), 1, 448, 32000, 672},
        {"MPEG-1 I padded (4 bytes)", Header(3, 3, false, 1, 1, 1), 1, 32, 48000, 36},
        // MPEG-2 and 2.5 layer III frames are half as long: 576 samples, not 1,152.
        {"MPEG-2 III 64k 22.05k", Header(2, 1, false, 8, 0), 3, 64, 22050, 208},
        {"MPEG-2 III padded", Header(2, 1, false, 8, 0, 1), 3, 64, 22050, 209},
        {"MPEG-2 II 8k 24k", Header(2, 2, false, 1, 1), 2, 8, 24000, 48},
        {"MPEG-2 I 256k 16k", Header(2, 3, false, 14, 2), 1, 256, 16000, 768},
        {"MPEG-2.5 III 8k 8k", Header(0, 1, false, 1, 2), 3, 8, 8000, 72},
        {"MPEG-2.5 III 160k 11.025k", Header(0, 1, false, 14, 0), 3, 160, 11025, 1044},
    };
    for (const auto& c : cases) {
        const auto h = DecodeMpegFrameHeader(c.header);
        ASSERT_TRUE(h) << c.what;
        EXPECT_EQ(h->Layer, c.layer) << c.what;
        EXPECT_EQ(h->Bitrate, c.bitrate) << c.what;
        EXPECT_EQ(h->SampleRate, c.rate) << c.what;
        EXPECT_EQ(h->FrameLength, c.length) << c.what;
    }
}

TEST(MpegFrameHeader, ReservedFieldsAreInvalid) {
    const std::pair<const char*, std::array<std::uint8_t, 4>> cases[] = {
        {"version 01", Header(1, 1, false, 9, 0)}, {"layer 00", Header(3, 0, false, 9, 0)},
        {"bitrate 0 (free format)", Header(3, 1, false, 0, 0)}, {"bitrate 15", Header(3, 1, false, 15, 0)},
        {"rate 3", Header(3, 1, false, 9, 3)}, {"emphasis 2", Header(3, 1, false, 9, 0, 0, 0, 2)},
    };
    for (const auto& [what, header] : cases) EXPECT_FALSE(DecodeMpegFrameHeader(header)) << what;
    const std::array<std::uint8_t, 3> cut{0xFF, 0xFB, 0x90};
    EXPECT_FALSE(DecodeMpegFrameHeader(cut));
}

std::uint16_t CrcOf(const std::string& text, std::uint16_t start) {
    std::uint16_t crc = start;
    for (const char c : text) Crc16Step(static_cast<std::uint8_t>(c), 8, crc);
    return crc;
}

TEST(Crc16Step, KnownCheckValuesOfPolynomial8005) {
    // The catalogued check values of the unreflected CRC-16 with polynomial 0x8005.
    EXPECT_EQ(CrcOf("123456789", 0x0000), 0xFEE8);  // CRC-16/UMTS
    EXPECT_EQ(CrcOf("123456789", 0xFFFF), 0xAEE7);  // CRC-16/CMS
    // Bits go in most significant first: a byte fed as two nibbles gives the same CRC.
    std::uint16_t whole = 0xFFFF, halves = 0xFFFF;
    Crc16Step(0xA7, 8, whole);
    Crc16Step(0x0A, 4, halves);
    Crc16Step(0x07, 4, halves);
    EXPECT_EQ(whole, halves);
}

// MPEG-1 layer III frames of 128 kbit/s at 44.1 kHz, stereo, back to back from `at` on; with
// crc, each carries the right CRC over its 32 bytes of side information.
Bytes Mp3Block(std::size_t size, bool crc, std::size_t at = 0) {
    Bytes b(size, 0x55);
    for (std::size_t pos = at; pos + 4 <= size; pos += 417) {
        const auto h = Header(3, 1, crc, 9, 0);
        std::copy(h.begin(), h.end(), b.begin() + static_cast<std::ptrdiff_t>(pos));
        if (crc && pos + 6 + 32 <= size) {
            for (std::size_t i = 0; i < 32; ++i) b[pos + 6 + i] = static_cast<std::uint8_t>(pos + i * 7);
            std::uint16_t sum = 0xFFFF;
            Crc16Step(b[pos + 2], 8, sum);
            Crc16Step(b[pos + 3], 8, sum);
            for (std::size_t i = 0; i < 32; ++i) Crc16Step(b[pos + 6 + i], 8, sum);
            b[pos + 4] = static_cast<std::uint8_t>(sum >> 8);
            b[pos + 5] = static_cast<std::uint8_t>(sum);
        }
    }
    return b;
}

TEST(DetectFileType, Mp3FramesGiveTheStreamCode) {
    for (const bool crc : {false, true}) {
        const Detected d = Detect(Mp3Block(4096, crc));
        EXPECT_TRUE(d.found) << crc;
        EXPECT_EQ(d.extension, "MP3");
        EXPECT_EQ(d.code, kStreamHit);
    }
    // The walk starts at the first sync: a cluster from the middle of the file starts mid-frame.
    EXPECT_EQ(Detect(Mp3Block(4096, false, 200)).extension, "MP3");
    // MPEG-2 layer III at 64 kbit/s and 22.05 kHz, as encoders write it: frames of 208 bytes,
    // every third one padded to 209. Stepping at the MPEG-1 factor would land inside a frame.
    Bytes mpeg2(4096, 0x55);
    for (std::size_t pos = 0, frame = 0; pos + 4 <= mpeg2.size(); ++frame) {
        const int pad = frame % 3 == 2 ? 1 : 0;
        const auto h = Header(2, 1, false, 8, 0, pad);
        std::copy(h.begin(), h.end(), mpeg2.begin() + static_cast<std::ptrdiff_t>(pos));
        pos += 208 + static_cast<std::size_t>(pad);
    }
    EXPECT_EQ(Detect(mpeg2).extension, "MP3");
}

TEST(IsMpegAudioStream, FindsTheFirstSyncAtAnyOffsetPastBytesThatOnlyLookLikeOne) {
    // 0xFF bytes whose next byte lacks the sync bits come before the first frame, which
    // starts at every offset in turn: in the middle of a block and in its last bytes.
    for (const std::size_t size : {std::size_t(4096), std::size_t(64)}) {
        for (std::size_t at = size == 64 ? 20 : 0; at < (size == 64 ? 60 : 48); ++at) {
            Bytes b = Mp3Block(size, false, at);
            for (std::size_t i = 0; i + 1 < at; i += 2) b[i] = 0xFF, b[i + 1] = 0x1F;
            EXPECT_TRUE(IsMpegAudioStream(b)) << size << " " << at;
            b[at + 1] = 0x1F;  // the first frame's sync gone: the walk starts at the second
            EXPECT_EQ(IsMpegAudioStream(b), size == 4096) << size << " " << at;
        }
    }
}

TEST(DetectFileType, Mp3WalkRejects) {
    // Valid headers that no frame follows where they end: no chain, no stream.
    Bytes scattered(4096, 0x55);
    for (std::size_t pos = 0; pos + 4 <= scattered.size(); pos += 300) {
        const auto h = Header(3, 1, false, 9, 0);
        std::copy(h.begin(), h.end(), scattered.begin() + static_cast<std::ptrdiff_t>(pos));
    }
    EXPECT_FALSE(Detect(scattered).found);

    // Protected frames whose CRC never matches are no frames.
    Bytes badCrc = Mp3Block(4096, true);
    for (std::size_t pos = 0; pos + 6 < badCrc.size(); pos += 417) badCrc[pos + 4] ^= 0x01;
    EXPECT_FALSE(Detect(badCrc).found);

    // Too few frames: frames only in the first half of 4096 bytes (5 of the 8 needed).
    Bytes sparse = Mp3Block(4096, false);
    std::fill(sparse.begin() + 2085, sparse.end(), std::uint8_t(0));
    EXPECT_FALSE(Detect(sparse).found);
}

TEST(DetectFileType, ProtectedSyncPatternInsideTheAudioIsPassedOver) {
    // A cluster from the middle of a protected stream: it starts inside a frame whose data
    // hold a sync pattern with a valid-looking header (32 kHz, where the stream has 44.1 kHz)
    // but no valid CRC; the walk goes on to the real frames behind it.
    Bytes b = Mp3Block(4096, true, 300);
    const auto falseSync = Header(3, 1, true, 5, 2, 1, 3);
    std::copy(falseSync.begin(), falseSync.end(), b.begin() + 100);
    b[104] = 0x12, b[105] = 0x34;
    EXPECT_EQ(Detect(b).extension, "MP3");
    // Unprotected and invalid (bitrate index 15), the pattern starts no chain of frames:
    // passed over as well.
    b[101] |= 0x01;
    b[102] = 0xF0;
    EXPECT_EQ(Detect(b).extension, "MP3");
}

// A cluster from the middle of a song starts inside a frame whose data hold sync patterns: a
// valid-looking header whose frame would end on an invalid one, and an invalid header. The
// walk takes the stream up where three frames follow one another; so it does after a frame
// damaged in the middle of the block.
TEST(IsMpegAudioStream, FalseSyncsAndADamagedFrameDoNotEndTheStream) {
    Bytes b = Mp3Block(4096, false, 300);
    const auto falseSync = Header(3, 1, false, 5, 0);  // 64 kbit/s: a frame of 208 bytes
    std::copy(falseSync.begin(), falseSync.end(), b.begin() + 20);
    b[228] = 0xFF, b[229] = 0xFF, b[230] = 0xF0;  // where it would end: bitrate index 15
    b[100] = 0xFF, b[101] = 0xFB, b[102] = 0xF0;  // an invalid header
    EXPECT_TRUE(IsMpegAudioStream(b));
    // The frame at 300 + 3 x 417 damaged: its header gone, the walk goes on after it.
    b[300 + 3 * 417 + 1] = 0x00;
    EXPECT_TRUE(IsMpegAudioStream(b));
    // Every other header gone: no three frames follow one another anywhere.
    for (std::size_t pos = 300; pos + 4 <= b.size(); pos += 2 * 417) b[pos + 1] = 0x00;
    EXPECT_FALSE(IsMpegAudioStream(b));
}

TEST(DetectFileType, ProtectedFrameCutByTheBlockIsJudgedByItsHeader) {
    // The last frame's header and CRC are in the block, its side information is not: nothing
    // past the block is read, and the header alone counts.
    const std::size_t size = 417 * 9 + 20;
    Bytes b = Mp3Block(size, true);
    const Detected d = Detect(b);
    EXPECT_EQ(d.extension, "MP3");
    const auto h = DecodeMpegFrameHeader(std::span<const std::uint8_t>(b).subspan(417 * 9));
    ASSERT_TRUE(h);
    EXPECT_EQ(CheckFrameCrc(*h, std::span<const std::uint8_t>(b).subspan(417 * 9)), FrameCheck::Unchecked);
}

TEST(DetectFileType, RandomBytesGiveNothing) {
    std::mt19937 random(20261216);
    for (int round = 0; round < 20; ++round) {
        Bytes b(4096);
        for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
        // The first bytes of a random block may happen to be a two-byte signature: not those.
        if (b[0] == 'B' || b[0] == 'I' || b[0] == 'M' || b[0] == 0xFF || b[0] == 0x09 || b[0] == 0xDB ||
            b[0] == 0xDC || b[0] == 0xEC || b[0] == 0x60)
            b[0] = 0x42 ^ 0x13;
        EXPECT_FALSE(Detect(b).found) << round;
    }
}

}  // namespace
}  // namespace tarvik::fat
