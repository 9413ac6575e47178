// The analyser's byte tests on crafted sectors: boot sectors, FAT sectors of the three types,
// directory sectors entry field by entry field, and volume-label entries.
#include "fat/SectorTests.h"

#include "fat/FatEntry.h"
#include "fat/FileType.h"

#include "FolderBuilder.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <random>
#include <vector>

namespace tarvik::fat {
namespace {

using test::Entry;
using test::ShortEntry;
using Bytes = std::vector<std::uint8_t>;

Bytes BootSector(std::uint8_t jump, std::uint16_t bytesPerSector, bool signature = true) {
    Bytes s(512, 0);
    s[0] = jump, s[1] = 0x58, s[2] = 0x90;
    putLE(s, 11, bytesPerSector, 2);
    if (signature) s[510] = 0x55, s[511] = 0xAA;
    return s;
}

TEST(IsBootSector, JumpSignatureAndSectorSize) {
    EXPECT_TRUE(IsBootSector(BootSector(0xEB, 512)));
    EXPECT_FALSE(IsBootSector(BootSector(0xE9, 512)));  // a near jump is not taken
    for (const std::uint16_t size : {1024, 2048, 4096, 8192}) EXPECT_TRUE(IsBootSector(BootSector(0xEB, size)));
    for (const std::uint16_t size : {0, 256, 513, 16384}) EXPECT_FALSE(IsBootSector(BootSector(0xEB, size)));
    EXPECT_FALSE(IsBootSector(BootSector(0xEB, 512, false)));
    EXPECT_FALSE(IsBootSector(Bytes(100, 0xEB)));  // too short for the signature
    Bytes ntfs = BootSector(0xEB, 512);  // jump, signature and sector size alike
    std::copy_n("NTFS    ", 8, ntfs.begin() + 3);
    EXPECT_FALSE(IsBootSector(ntfs));
}

TEST(NextBufferEntry, StopsAtTheEndOfTheBuffer) {
    Bytes buffer(70, 0);
    buffer[32] = 'B';
    std::array<std::uint8_t, 32> entry{};
    std::uint16_t index = 1;
    EXPECT_TRUE(NextBufferEntry(buffer, entry, index));
    EXPECT_EQ(entry[0], 'B');
    EXPECT_EQ(index, 2);
    EXPECT_FALSE(NextBufferEntry(buffer, entry, index));  // bytes 64..95 are not all there
    EXPECT_EQ(index, 2);
}

// A plausible sector: 16 files of clusters 3.. with a write time of 12:30:58.
Bytes DirectorySector() {
    Bytes s(512, 0);
    for (std::size_t i = 0; i < 16; ++i) {
        Entry e = ShortEntry("FILE" + std::to_string(10 + i) + "  TXT", 0x20, 3 + static_cast<std::uint32_t>(i), 1000);
        putLE(e, 22, (12 << 11) | (30 << 5) | 29, 2);
        std::copy(e.begin(), e.end(), s.begin() + static_cast<std::ptrdiff_t>(i * 32));
    }
    return s;
}

constexpr std::uint32_t kDataSectors = 20000, kClusters = 5000;

struct DirCase {
    const char* what;
    std::function<void(Bytes&)> change;  // applied to entry 5 (bytes 160..191) unless it says
    bool plausible;
};

TEST(CheckDirectoryEntries, EveryFieldRule) {
    constexpr std::size_t e = 5 * 32;
    const auto word = [](Bytes& s, std::size_t at, std::uint32_t v) { putLE(s, at, v, 2); };
    const std::vector<DirCase> cases = {
        {"16 plausible entries", [](Bytes&) {}, true},
        {"end entry after 15", [](Bytes& s) { std::fill(s.begin() + 15 * 32, s.end(), 0); }, false},
        {"end entry first", [](Bytes& s) { s[0] = 0; }, false},
        {"lower-case letter", [](Bytes& s) { s[e + 1] = 'a'; }, true},
        {"plus sign", [](Bytes& s) { s[e + 2] = '+'; }, false},
        {"dot in the name", [](Bytes& s) { s[e + 3] = '.'; }, false},
        {"control byte", [](Bytes& s) { s[e + 7] = 0x1F; }, false},
        {"0x05 as byte 0", [](Bytes& s) { s[e] = 0x05; }, true},
        {"0x05 as byte 1", [](Bytes& s) { s[e + 1] = 0x05; }, false},
        {"deleted entry", [](Bytes& s) { s[e] = 0xE5; }, true},
        {"byte from 0x80", [](Bytes& s) { s[e + 2] = 0x99; }, true},
        {"cluster 0 on a file", [&](Bytes& s) { word(s, e + 26, 0); }, false},
        {"cluster 1", [&](Bytes& s) { word(s, e + 26, 1); }, false},
        {"last cluster", [&](Bytes& s) { word(s, e + 26, kClusters + 1); }, true},
        {"past the last cluster", [&](Bytes& s) { word(s, e + 26, kClusters + 2); }, false},
        {"high cluster word", [&](Bytes& s) { word(s, e + 20, 1); }, false},
        {"label without cluster", [&](Bytes& s) { s[e + 11] = 0x08, word(s, e + 26, 0); }, true},
        {"label with a cluster", [](Bytes& s) { s[e + 11] = 0x08; }, false},
        {"attribute 0x40", [](Bytes& s) { s[e + 11] = 0x60; }, false},
        {"attribute 0x80", [](Bytes& s) { s[e + 11] = 0xA0; }, false},
        {"largest size", [](Bytes& s) { putLE(s, e + 28, kDataSectors * 512 + 511, 4); }, true},
        {"size past the data area", [](Bytes& s) { putLE(s, e + 28, (kDataSectors + 1) * 512, 4); }, false},
        {"write seconds 30 (60 s)", [&](Bytes& s) { word(s, e + 22, 30); }, false},
        {"write minutes 60", [&](Bytes& s) { word(s, e + 22, 60 << 5); }, false},
        {"write hour 24", [&](Bytes& s) { word(s, e + 22, 24 << 11); }, false},
        {"write time 0", [&](Bytes& s) { word(s, e + 22, 0); }, true},
        {"creation time 23:59:58", [&](Bytes& s) { word(s, e + 14, (23 << 11) | (59 << 5) | 29); }, true},
        {"creation hour 31", [&](Bytes& s) { word(s, e + 14, 31 << 11); }, false},
        {"write day 0", [&](Bytes& s) { word(s, e + 24, 1 << 5); }, false},
        {"write month 13", [&](Bytes& s) { word(s, e + 24, (13 << 5) | 1); }, false},
        {"creation month 0", [&](Bytes& s) { word(s, e + 16, 1); }, false},
        {"access month 12 day 31", [&](Bytes& s) { word(s, e + 18, (12 << 5) | 31); }, true},
        {"access day 0", [&](Bytes& s) { word(s, e + 18, 12 << 5); }, false},
        {"long-name run that starts with 0x40",
         [](Bytes& s) {
             const auto run = test::LongNameRun(u"a long name.txt");
             for (std::size_t i = 0; i < run.size(); ++i)
                 std::copy(run[i].begin(), run[i].end(), s.begin() + static_cast<std::ptrdiff_t>(e + i * 32));
         },
         true},
        {"long-name piece in the middle of nowhere",
         [](Bytes& s) {
             const auto run = test::LongNameRun(u"a long name.txt");
             std::copy(run[1].begin(), run[1].end(), s.begin() + static_cast<std::ptrdiff_t>(e));
         },
         false},
        {"only 15 entries in the buffer", [](Bytes& s) { s.resize(15 * 32); }, false},
    };
    for (const auto& c : cases) {
        Bytes s = DirectorySector();
        c.change(s);
        EXPECT_EQ(CheckDirectoryEntries(s, kDataSectors, kClusters), c.plausible) << c.what;
    }
}

TEST(CheckDirectoryEntries, EachListedCharacterFails) {
    for (const char c : std::string("\"*+,./:;<=>?[\\]|")) {
        Bytes s = DirectorySector();
        s[9 * 32 + 4] = static_cast<std::uint8_t>(c);
        EXPECT_FALSE(CheckDirectoryEntries(s, kDataSectors, kClusters)) << c;
    }
}

TEST(CheckDirectoryEntries, DotEntriesFail) {
    Bytes s = DirectorySector();
    const auto dots = test::DotEntries(3, 0);
    std::copy(dots[0].begin(), dots[0].end(), s.begin());
    EXPECT_FALSE(CheckDirectoryEntries(s, kDataSectors, kClusters));
}

TEST(VolumeLabel, OneLabelEntryOnly) {
    const Entry label = ShortEntry("VOLUME32   ", 0x08, 0);
    const Entry digitLabel = ShortEntry("2024       ", 0x08, 0);  // byte 0 without bit 0x40
    const Entry longName = test::LongNameRun(u"x")[0];
    const Entry archive = ShortEntry("VOLUME32   ", 0x28, 0);
    EXPECT_TRUE(IsVolumeLabelEntry(label));
    EXPECT_TRUE(IsVolumeLabelEntry(archive));
    EXPECT_FALSE(IsVolumeLabelEntry(digitLabel));
    EXPECT_FALSE(IsVolumeLabelEntry(longName));
    EXPECT_FALSE(IsVolumeLabelEntry(ShortEntry("VOLUME32   ", 0x08, 7)));

    Bytes s = DirectorySector();
    EXPECT_FALSE(BufferHasSingleVolumeLabel(s));
    std::copy(label.begin(), label.end(), s.begin() + 64);
    EXPECT_TRUE(BufferHasSingleVolumeLabel(s));
    std::copy(label.begin(), label.end(), s.begin() + 480);
    EXPECT_FALSE(BufferHasSingleVolumeLabel(s));
    // Only whole entries count: the second label cut off by the buffer's end is not seen.
    EXPECT_TRUE(BufferHasSingleVolumeLabel(std::span<const std::uint8_t>(s).first(490)));
}

// A FAT sector of `type` holding `values` from entry 0 on.
Bytes FatSector(std::uint8_t type, const std::vector<std::uint32_t>& values) {
    Bytes s(512, 0);
    for (std::uint32_t n = 0; n < values.size(); ++n) {
        const std::uint32_t v = values[n];
        if (type == ftFat32) {
            putLE(s, 4 * n, v, 4);
        } else if (type == ftFat16) {
            putLE(s, 2 * n, v, 2);
        } else {
            const std::size_t at = n + n / 2;
            std::uint16_t word = static_cast<std::uint16_t>(s[at] | s[at + 1] << 8);
            word = (n & 1) ? static_cast<std::uint16_t>((word & 0x000F) | (v << 4))
                           : static_cast<std::uint16_t>((word & 0xF000) | (v & 0xFFF));
            putLE(s, at, word, 2);
        }
    }
    return s;
}

// Media entry, reserved entry, then a file of clusters 3..last ending in an end mark.
std::vector<std::uint32_t> ContiguousFile(std::uint8_t type, std::uint32_t last) {
    const std::uint32_t end = type == ftFat12 ? 0xFFF : type == ftFat16 ? 0xFFFF : 0x0FFFFFFF;
    const std::uint32_t media = type == ftFat12 ? 0xFF8 : type == ftFat16 ? 0xFFF8 : 0x0FFFFFF8;
    std::vector<std::uint32_t> v{media, end};
    for (std::uint32_t c = 3; c <= last; ++c) v.push_back(c);
    v.push_back(end);
    return v;
}

TEST(IsFatSector, EachTypeWithItsMediaEntry) {
    for (const std::uint8_t type : {ftFat12, ftFat16, ftFat32}) {
        FatSectorMatch m;
        ASSERT_TRUE(IsFatSector(FatSector(type, ContiguousFile(type, 20)), m)) << int(type);
        EXPECT_EQ(m.FatType, type);
        EXPECT_TRUE(m.IsFirst);
        EXPECT_EQ(m.MaxCluster, 20u);
        // 16 links that continue their predecessor are not enough.
        EXPECT_FALSE(IsFatSector(FatSector(type, ContiguousFile(type, 19)), m)) << int(type);
    }
}

TEST(IsFatSector, ASectorInsideTheFatHasNoMediaEntry) {
    std::vector<std::uint32_t> values;
    for (std::uint32_t c = 301; c <= 556; ++c) values.push_back(c);
    FatSectorMatch m;
    ASSERT_TRUE(IsFatSector(FatSector(ftFat16, values), m));
    EXPECT_EQ(m.FatType, ftFat16);
    EXPECT_FALSE(m.IsFirst);
    EXPECT_EQ(m.MaxCluster, 556u);
}

TEST(IsFatSector, RepeatedLinksAreNoFat) {
    // Six entries of 9: five others like each, more than four, so not FAT16; nor FAT12 then.
    auto values = ContiguousFile(ftFat16, 20);
    values.resize(100, 0);
    for (std::size_t i = 0; i < 5; ++i) values.push_back(9);
    FatSectorMatch m;
    EXPECT_FALSE(IsFatSector(FatSector(ftFat16, values), m) && m.FatType == ftFat16);
    values.pop_back();  // five of 9: four others, still a FAT
    EXPECT_TRUE(IsFatSector(FatSector(ftFat16, values), m));
    EXPECT_EQ(m.FatType, ftFat16);
}

TEST(IsFatSector, ZerosAndTextAreNot) {
    FatSectorMatch m;
    EXPECT_FALSE(IsFatSector(Bytes(512, 0), m));
    Bytes text(512);
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<std::uint8_t>("Lorem ipsum dolor "[i % 18]);
    EXPECT_FALSE(IsFatSector(text, m));
}

// The walk of the FAT-sector test as written out plainly: every used link counted against
// every other entry, types in the order FAT32, FAT16, FAT12.
bool PlainFatSectorWalk(const Bytes& b, FatSectorMatch& match) {
    for (const std::uint8_t type : {ftFat32, ftFat16, ftFat12}) {
        const bool first = IsMediaEntry(b, type);
        const std::uint32_t entries = static_cast<std::uint32_t>(
            type == ftFat32 ? b.size() / 4 : type == ftFat16 ? b.size() / 2 : b.size() * 2 / 3);
        const std::uint32_t start = first ? 2 : 0;
        std::uint32_t previous = 0, runs = 0, max = 0;
        for (std::uint32_t j = start; j < entries; ++j) {
            const std::uint32_t v = GetBufferFatEntry(b, static_cast<std::uint32_t>(b.size()), j, type);
            const TFatEntryClass cls = ClassifyFatEntry(type, v);
            if (cls == feEnd) previous = 0;
            if (cls != feUsed) continue;
            std::uint32_t same = 0;
            for (std::uint32_t k = start; k < entries; ++k)
                same += k != j && GetBufferFatEntry(b, static_cast<std::uint32_t>(b.size()), k, type) == v;
            if (same > 4) {
                runs = 0;
                break;
            }
            max = std::max(max, v);
            if (v == previous + 1) ++runs;
            previous = v;
        }
        if (runs > 16) {
            match = {max, type, first};
            return true;
        }
    }
    return false;
}

// The quick turn-downs in front of the walk change no answer: sectors mixing runs of links
// with free, bad and end entries between them, runs restarting at 1 after an end, values next
// to the type's limits, media entries, duplicates, and short sectors whose last FAT12 entry
// is cut off.
TEST(IsFatSector, AnswersAsThePlainWalk) {
    std::mt19937 random(33);
    int fats = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::uint8_t type = std::array<std::uint8_t, 3>{ftFat12, ftFat16, ftFat32}[round % 3];
        const std::uint32_t top = type == ftFat12 ? 0xFFF : type == ftFat16 ? 0xFFFF : 0x0FFFFFFF;
        const std::size_t length = round % 7 == 0 ? 64 + random() % 460 : 512;
        const std::uint32_t count = static_cast<std::uint32_t>(type == ftFat32 ? length / 4 : type == ftFat16 ? length / 2 : length * 2 / 3);
        std::vector<std::uint32_t> values;
        std::uint32_t previous = random() % 50 + 2;
        const unsigned gapOdds = 6 + random() % 40;  // how rarely something other than a link comes
        while (values.size() < count) {
            std::uint32_t v = previous + 1;
            switch (random() % gapOdds) {
            case 0: v = 0; break;                                  // free
            case 1: v = top - 8 + random() % 7; break;             // bad or reserved
            case 2: v = top; break;                                // end
            case 3: v = 1; break;                                  // a link after an end
            case 4: v = random() % 4 == 0 ? top - 15 + random() % 8 : random() & top; break;  // near the limit, or any
            case 5: v = previous; break;                           // a duplicate
            default: break;
            }
            values.push_back(v & top);
            if (v != 0 && v < top - 8) previous = v;
        }
        if (round % 5 == 0) values[0] = top - 7, values[1] = top;  // a media entry
        Bytes b = FatSector(type, values);
        b.resize(length);
        FatSectorMatch fast, plain;
        const bool expected = PlainFatSectorWalk(b, plain);
        ASSERT_EQ(IsFatSector(b, fast), expected) << "round " << round;
        fats += expected;
        if (!expected) continue;
        EXPECT_EQ(fast.FatType, plain.FatType) << "round " << round;
        EXPECT_EQ(fast.MaxCluster, plain.MaxCluster) << "round " << round;
        EXPECT_EQ(fast.IsFirst, plain.IsFirst) << "round " << round;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(fats, 300);
    EXPECT_LT(fats, 2700);
}

TEST(IsMediaEntry, EveryMediaByteOfEachType) {
    EXPECT_TRUE(IsMediaEntry(Bytes{0xF8, 0xFF, 0xFF}, ftFat12));
    EXPECT_TRUE(IsMediaEntry(Bytes{0xF0, 0x0F, 0x00}, ftFat12));  // the upper nibble belongs to entry 1
    EXPECT_TRUE(IsMediaEntry(Bytes{0xF8, 0xFF}, ftFat16));
    EXPECT_TRUE(IsMediaEntry(Bytes{0xF8, 0xFF, 0xFF, 0x0F}, ftFat32));
    EXPECT_FALSE(IsMediaEntry(Bytes{0xF8, 0xFF, 0xFF, 0xFF}, ftFat32));
    for (const std::uint8_t media : {0xF0, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE})
        EXPECT_TRUE(IsMediaEntry(Bytes{media, 0xFF}, ftFat16)) << int(media);
    for (const std::uint8_t other : {0xF1, 0xF7, 0xFF, 0x00})
        EXPECT_FALSE(IsMediaEntry(Bytes{other, 0xFF}, ftFat16)) << int(other);
    EXPECT_FALSE(IsMediaEntry(Bytes{0xF8, 0xFF}, 0));
    EXPECT_FALSE(IsMediaEntry(Bytes{0xF8}, ftFat16));
}

TEST(GetBufferFatEntry, DecodesEachType) {
    const Bytes fat12{0x03, 0x40, 0x00, 0xFF, 0x6F};  // entries 0x003, 0x004, 0xFFF
    EXPECT_EQ(GetBufferFatEntry(fat12, 7, 0, ftFat12), 0x003u);
    EXPECT_EQ(GetBufferFatEntry(fat12, 7, 1, ftFat12), 0x004u);
    EXPECT_EQ(GetBufferFatEntry(fat12, 7, 2, ftFat12), 0xFFFu);
    EXPECT_EQ(GetBufferFatEntry(Bytes{0x34, 0x12}, 7, 0, ftFat16), 0x1234u);
    EXPECT_EQ(GetBufferFatEntry(Bytes{0x78, 0x56, 0x34, 0xF2}, 7, 0, ftFat32), 0x02345678u);  // top bits dropped
    EXPECT_EQ(GetBufferFatEntry(Bytes{0x34, 0x12}, 7, 0, 4), 7u);
    EXPECT_EQ(GetBufferFatEntry(Bytes{0x34, 0x12}, 7, 5, ftFat16), 0u);  // past the buffer
}

}  // namespace
}  // namespace tarvik::fat

namespace tarvik::fat {
namespace {

// Every byte test and the type detection on buffers of every short and odd length, with
// contents that invite reads past their end (syncs, media entries, long-name marks near the
// end): answers, no reads outside (the sanitizer build checks the latter).
TEST(SectorTestsRobustness, ShortAndOddBuffers) {
    std::mt19937 random(77);
    for (std::size_t length = 0; length <= 600; length += (length < 70 ? 1 : 37)) {
        for (int round = 0; round < 4; ++round) {
            Bytes b(length);
            for (auto& byte : b) byte = static_cast<std::uint8_t>(random());
            if (length >= 4 && round == 1) b[length - 4] = 0xFF, b[length - 3] = 0xFA, b[length - 2] = 0x90;
            if (length >= 2 && round == 2) b[0] = 0xF8, b[1] = 0xFF;
            if (round == 3) std::fill(b.begin(), b.end(), std::uint8_t(0x41));
            FatSectorMatch match;
            (void)IsBootSector(b);
            (void)IsFatSector(b, match);
            (void)CheckDirectoryEntries(b, 100, 100);
            (void)BufferHasSingleVolumeLabel(b);
            for (std::uint8_t type = 0; type <= 4; ++type) (void)IsMediaEntry(b, type);
            std::string extension;
            std::uint8_t code = 0;
            (void)DetectFileType(b, extension, code);
            EXPECT_TRUE(code == kFileStartHit || code == kStreamHit);
        }
    }
}

}  // namespace
}  // namespace tarvik::fat
