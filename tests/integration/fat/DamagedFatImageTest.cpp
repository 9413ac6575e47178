// Which FAT a volume is read through, on FAT32 volumes made by mkfs.fat and mtools: a volume
// whose first files were deleted (the first FAT entries free) still follows its FAT, and one
// whose FAT 1 lost its first sector follows FAT 2. Either way a live fragmented file comes
// back with its own bytes and nothing made up is listed.
#include "TestSupport.h"

#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

std::vector<std::uint8_t> pattern(std::size_t size, int seed) {
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 13 + seed + i / 509);
    return bytes;
}

struct DamagedFat : ::testing::Test {
    TempDir dir;
    fs::path image;
    std::vector<std::uint8_t> pieces;

    // gone1 and gone2 take the first clusters and are deleted; with the next-free hint of the
    // FSInfo sector set into gone2's hole, pieces.bin fills the end of that hole and goes on
    // after keep.bin: the first 30 FAT entries are free, and pieces.bin lies in two pieces.
    bool make() {
        image = dir / "fat32.img";
        pieces = pattern(20 * 512, 3);
        writeFile(dir / "gone1.bin", pattern(20 * 512, 1));
        writeFile(dir / "gone2.bin", pattern(20 * 512, 2));
        writeFile(dir / "mid.bin", pattern(10 * 512, 5));
        writeFile(dir / "keep.bin", pattern(10 * 512, 4));
        writeFile(dir / "pieces.bin", pieces);
        const std::string i = "'" + image.string() + "'", d = "'" + (dir / "").string();
        int code = 0;
        toolOutput("mkfs.fat -C -F 32 -s 1 -n DAMAGED " + i + " 40960 >/dev/null && mcopy -i " + i + " " + d +
                       "gone1.bin' " + d + "gone2.bin' " + d + "mid.bin' " + d + "keep.bin' ::/ && mdel -i " + i +
                       " ::gone1.bin ::gone2.bin",
                   &code);
        if (code != 0) return false;
        auto bytes = readFile(image);
        const std::size_t hint = 512 + 0x1EC;  // FSInfo (sector 1): the next free cluster
        for (int k = 0; k < 4; ++k) bytes[hint + k] = static_cast<std::uint8_t>(32u >> (8 * k));
        writeFile(image, bytes);
        toolOutput("mcopy -i " + i + " " + d + "pieces.bin' ::/", &code);
        return code == 0;
    }
    void damageFirstFatSector() {
        auto bytes = readFile(image);
        const std::size_t fat = tarvik::ByteView(bytes).u16or0(0x0E) * std::size_t(512);
        std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(fat), bytes.begin() + static_cast<std::ptrdiff_t>(fat + 512),
                  std::uint8_t(0xFF));
        writeFile(image, bytes);
    }
    void expectTheLiveFilesWhole() {
        const CommandResult ls = runCli({"ls", image.string(), "-r", "--json"});
        EXPECT_EQ(ls.exitCode, 0) << ls.err;
        EXPECT_EQ(std::count(ls.out.begin(), ls.out.end(), '\n'), 3) << ls.out;  // keep, mid, pieces
        const CommandResult save = runCli({"save", image.string(), "--all", "--out", (dir / "out").string()});
        EXPECT_EQ(save.exitCode, 0) << save.err;
        EXPECT_EQ(readFile(dir / "out" / "pieces.bin"), pieces);
        EXPECT_EQ(readFile(dir / "out" / "keep.bin"), pattern(10 * 512, 4));
        EXPECT_EQ(readFile(dir / "out" / "mid.bin"), pattern(10 * 512, 5));
    }
};

TEST_F(DamagedFat, FreeFirstEntriesStillFollowTheFat) {
    if (!make()) GTEST_SKIP() << "mkfs.fat or mtools is missing";
    expectTheLiveFilesWhole();
}

TEST_F(DamagedFat, ADamagedFirstFatSectorIsReadThroughFat2) {
    if (!make()) GTEST_SKIP() << "mkfs.fat or mtools is missing";
    damageFirstFatSector();
    expectTheLiveFilesWhole();
    const CommandResult drives = runCli({"drives", image.string()});
    EXPECT_NE(drives.err.find("FAT 2 is read instead"), std::string::npos) << drives.err;
}

TEST_F(DamagedFat, AVolumeClaimingMoreThanItsImageIsSearchedToTheImageEnd) {
    if (!make()) GTEST_SKIP() << "mkfs.fat or mtools is missing";
    auto bytes = readFile(image);
    for (int k = 0; k < 4; ++k) bytes[32 + k] = static_cast<std::uint8_t>(0x7FFFFFFFu >> (8 * k));  // total sectors
    writeFile(image, bytes);
    const CommandResult drives = runCli({"drives", image.string()});
    EXPECT_NE(drives.err.find("gives this volume 2147483647 sectors (1048575 MiB), but its device holds 81920 sectors"),
              std::string::npos)
        << drives.err;
    // The search ends at the image's end with one line and exit code 1, having found the files.
    const CommandResult lost = runCli({"lost", image.string()});
    EXPECT_EQ(lost.exitCode, 1) << lost.err;
    EXPECT_NE(lost.err.find("lie past the end of the source"), std::string::npos) << lost.err;
    expectTheLiveFilesWhole();
}

}  // namespace
