// A live file whose size claims far more than its chain holds, the chain looping back to its
// first cluster: made by mkfs.fat and mtools, then the FAT and the entry patched as a damaged
// or hostile disk has them. `save` and `cat` give the five real clusters once, say the file
// was cut short and why, and exit 1.
#include "TestSupport.h"

#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

constexpr std::uint32_t kClaimedSize = 200'000'000;

// Makes the image with the real tools and patches it; empty when the tools are missing.
fs::path loopingImage(const TempDir& dir, std::vector<std::uint8_t>& content) {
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
    const fs::path image = loopingImage(dir, content);
    if (image.empty()) GTEST_SKIP() << "mkfs.fat or mcopy is missing";
    const std::string reason = "its cluster chain leads back to a cluster it already passed";

    const CommandResult save = runCli({"save", image.string(), "FIVE.BIN", "--out", (dir / "out").string()});
    EXPECT_EQ(save.exitCode, 1) << save.err;
    EXPECT_EQ(readFile(dir / "out" / "FIVE.BIN"), content);
    EXPECT_NE(save.err.find("was cut short after 2560 of 200000000 bytes: " + reason), std::string::npos) << save.err;

    const CommandResult cat = runCli({"cat", image.string(), "FIVE.BIN"});
    EXPECT_EQ(cat.exitCode, 1) << cat.err;
    EXPECT_EQ(cat.out, std::string(content.begin(), content.end()));
    EXPECT_NE(cat.err.find("cut short after byte 2560 of 200000000: " + reason), std::string::npos) << cat.err;
}

}  // namespace
