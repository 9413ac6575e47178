// A song as lame encodes it (20 s of a tone under noise, 128 kbit/s joint stereo, and the same
// with CRCs): every cluster of it after the first is taken for MP3 data at the cluster sizes
// of FAT volumes, so the lost-data search makes one lost file of it, and the size estimate
// runs to the song's last byte. Noise makes the frames' data full of sync patterns.
#include "TestSupport.h"

#include "fat/ContentSize.h"
#include "fat/MpegAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

void putLE(std::vector<std::uint8_t>& b, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) b.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// 16-bit stereo PCM at 44.1 kHz.
std::vector<std::uint8_t> noisyToneWav(int seconds) {
    const std::uint32_t frames = 44100u * static_cast<std::uint32_t>(seconds);
    std::vector<std::uint8_t> wav;
    for (const char c : std::string("RIFF")) wav.push_back(static_cast<std::uint8_t>(c));
    putLE(wav, 36 + frames * 4, 4);
    for (const char c : std::string("WAVEfmt ")) wav.push_back(static_cast<std::uint8_t>(c));
    putLE(wav, 16, 4);
    putLE(wav, 1, 2);
    putLE(wav, 2, 2);
    putLE(wav, 44100, 4);
    putLE(wav, 44100 * 4, 4);
    putLE(wav, 4, 2);
    putLE(wav, 16, 2);
    for (const char c : std::string("data")) wav.push_back(static_cast<std::uint8_t>(c));
    putLE(wav, frames * 4, 4);
    std::mt19937 random(28);
    std::uniform_int_distribution<int> noise(-6000, 6000);
    for (std::uint32_t i = 0; i < frames; ++i) {
        const double tone = 8000 * std::sin(2 * 3.14159265358979 * 440 * i / 44100.0);
        for (int channel = 0; channel < 2; ++channel)
            putLE(wav, static_cast<std::uint16_t>(static_cast<std::int16_t>(tone + noise(random))), 2);
    }
    return wav;
}

TEST(LameMp3, EveryClusterOfASongIsMp3AndItsSizeIsTheSongs) {
    TempDir dir;
    writeFile(dir / "song.wav", noisyToneWav(20));
    for (const std::string protection : {"", " -p"}) {
        SCOPED_TRACE(protection.empty() ? "without CRC" : "with CRC");
        int code = 0;
        toolOutput("lame --quiet -b 128" + protection + " '" + (dir / "song.wav").string() + "' '" +
                       (dir / "song.mp3").string() + "'",
                   &code);
        if (code != 0) GTEST_SKIP() << "lame is missing";
        const auto song = readFile(dir / "song.mp3");
        ASSERT_GT(song.size(), 300'000u);
        for (const std::size_t cluster : {std::size_t(512), std::size_t(2048), std::size_t(4096), std::size_t(32768)}) {
            std::size_t missed = 0;
            for (std::size_t at = cluster; at + cluster <= song.size(); at += cluster)
                if (!tarvik::fat::IsMpegAudioStream(std::span<const std::uint8_t>(song).subspan(at, cluster))) ++missed;
            EXPECT_EQ(missed, 0u) << "clusters of " << cluster << " bytes";
        }
        // Followed by the bytes of something else, as in the clusters after it.
        auto withTail = song;
        withTail.insert(withTail.end(), 8192, 0x20);
        tarvik::fat::MemoryContent bytes(withTail);
        EXPECT_EQ(tarvik::fat::SizeFromContent("MP3", bytes), std::optional<std::uint64_t>(song.size()));
    }
}

}  // namespace
