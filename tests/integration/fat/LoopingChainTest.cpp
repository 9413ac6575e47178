// A live file whose size claims far more than its chain holds, the chain looping back to its
// first cluster: made by mkfs.fat and mtools, then the FAT and the entry patched as a damaged
// or hostile disk has them. `save` and `cat` give the five real clusters once, say the file
// was cut short and why (the cluster it loops back to), and exit 1; so does the infinite
// file of fatcat's examples on a FAT whose first entries hold end marks only.
#include "TestSupport.h"

#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

constexpr std::uint32_t kClaimedSize = 200'000'000;

// Makes the image with the real tools and patches it; empty when the tools are missing.
fs::path loopingImage(const TempDir& dir, std::vector<std::uint8_t>& content, std::uint32_t& firstCluster) {
    const fs::path image = dir / "looping.img", file = dir / "five.bin";
    content.resize(5 * 512);
    for (std::size_t i = 0; i < content.size(); ++i) content[i] = static_cast<std::uint8_t>(i * 7 + i / 512);
    writeFile(file, content);
    int code = 0;
    toolOutput("mkfs.fat -C -F 16 -s 1 -n LOOPING '" + image.string() + "' 16384 && mcopy -i '" + image.string() +
                   "' '" + file.string() + "' ::FIVE.BIN",
               &code);
    if (code != 0) return {};
    auto bytes = readFile(image);
    const tarvik::ByteView boot(bytes);
    const std::uint32_t reserved = boot.u16or0(0x0E), fats = boot.u8or0(0x10), fatSectors = boot.u16or0(0x16);
    const std::size_t root = (reserved + fats * fatSectors) * 512;
    // The first root entry is the label; FIVE.BIN is the next one.
    std::size_t entry = root;
    while (entry < root + 16 * 32 && std::string(reinterpret_cast<char*>(&bytes[entry]), 8) != "FIVE    ") entry += 32;
    const std::uint32_t first = tarvik::ByteView(bytes).u16or0(entry + 26);
    firstCluster = first;
    for (int i = 0; i < 4; ++i) bytes[entry + 28 + i] = static_cast<std::uint8_t>(kClaimedSize >> (8 * i));
    for (std::uint32_t copy = 0; copy < fats; ++copy) {
        const std::size_t link = (reserved + copy * fatSectors) * 512 + 2 * (first + 4);
        bytes[link] = static_cast<std::uint8_t>(first);
        bytes[link + 1] = static_cast<std::uint8_t>(first >> 8);
    }
    writeFile(image, bytes);
    return image;
}

TEST(LoopingChain, IsSavedAndCatOnceAndNamedAsCutShort) {
    TempDir dir;
    std::vector<std::uint8_t> content;
    std::uint32_t firstCluster = 0;
    const fs::path image = loopingImage(dir, content, firstCluster);
    if (image.empty()) GTEST_SKIP() << "mkfs.fat or mcopy is missing";
    const std::string reason = "its cluster chain loops back to cluster " + std::to_string(firstCluster) + " after 2560 bytes";

    const CommandResult save = runCli({"save", image.string(), "FIVE.BIN", "--out", (dir / "out").string()});
    EXPECT_EQ(save.exitCode, 1) << save.err;
    EXPECT_EQ(readFile(dir / "out" / "FIVE.BIN"), content);
    EXPECT_NE(save.err.find("was cut short after 2560 of 200000000 bytes: " + reason), std::string::npos) << save.err;

    const CommandResult cat = runCli({"cat", image.string(), "FIVE.BIN"});
    EXPECT_EQ(cat.exitCode, 1) << cat.err;
    EXPECT_EQ(cat.out, std::string(content.begin(), content.end()));
    EXPECT_NE(cat.err.find("cut short after byte 2560 of 200000000: " + reason), std::string::npos) << cat.err;
}

// The infinite file of fatcat's examples: a FAT32 volume whose first FAT entries hold only
// end marks (the root folder and small files of one cluster each), then a file of three
// clusters whose second links back to its first and whose size claims 4 GiB - 1. The FAT
// holds chains, so the file is read through it: two clusters once, and the loop named.
TEST(LoopingChain, TheInfiniteFileEndsWhereItsChainLoops) {
    TempDir dir;
    const fs::path image = dir / "infinite.img";
    std::string hello;
    for (int i = 0; i <= 100; ++i) hello += "Hello world\n";
    writeFile(dir / "file.txt", std::vector<std::uint8_t>(hello.begin(), hello.end()));
    writeFile(dir / "small.txt", std::vector<std::uint8_t>{'h', 'i', '\n'});
    int code = 0;
    std::string make = "export MTOOLS_SKIP_CHECK=1; mkfs.fat -C -F 32 -s 1 '" + image.string() + "' 51200 >/dev/null 2>&1";
    // Fourteen of them fill clusters 3 to 16 and leave the root folder in one sector.
    for (int i = 0; i < 14; ++i)
        make += " && mcopy -i '" + image.string() + "' '" + (dir / "small.txt").string() + "' ::SMALL" + std::to_string(i) + ".TXT";
    make += " && mcopy -i '" + image.string() + "' '" + (dir / "file.txt").string() + "' ::FILE.TXT";
    toolOutput(make, &code);
    if (code != 0) GTEST_SKIP() << "mkfs.fat or mcopy is missing";
    auto bytes = readFile(image);
    const tarvik::ByteView boot(bytes);
    const std::uint32_t reserved = boot.u16or0(0x0E), fats = boot.u8or0(0x10), fatSectors = boot.u32or0(0x24);
    const std::uint32_t root = boot.u32or0(0x2C);
    const std::size_t rootAt = (reserved + fats * fatSectors + (root - 2)) * std::size_t(512);
    std::size_t entry = rootAt;
    while (entry < rootAt + 512 && std::string(reinterpret_cast<char*>(&bytes[entry]), 8) != "FILE    ") entry += 32;
    ASSERT_LT(entry, rootAt + 512);
    const std::uint32_t first = boot.u16or0(entry + 26) | (std::uint32_t(boot.u16or0(entry + 20)) << 16);
    ASSERT_GT(first, 16u);  // past the entries the empty-FAT test reads
    for (int i = 0; i < 4; ++i) bytes[entry + 28 + i] = 0xFF;
    for (std::uint32_t copy = 0; copy < fats; ++copy) {
        const std::size_t link = (reserved + copy * fatSectors) * std::size_t(512) + 4 * (first + 1);
        for (int i = 0; i < 4; ++i) bytes[link + i] = static_cast<std::uint8_t>(first >> (8 * i));
    }
    writeFile(image, bytes);

    const CommandResult save = runCli({"save", image.string(), "FILE.TXT", "--out", (dir / "out").string()});
    EXPECT_EQ(save.exitCode, 1) << save.err;
    const auto saved = readFile(dir / "out" / "FILE.TXT");
    EXPECT_EQ(std::string(saved.begin(), saved.end()), hello.substr(0, 1024));
    EXPECT_NE(save.err.find("cut short after 1024 of 4294967295 bytes: its cluster chain loops back to cluster " +
                            std::to_string(first) + " after 1024 bytes"),
              std::string::npos)
        << save.err;
}

}  // namespace
