// A deleted folder whose items kept their entries: a FAT16 volume made by mkfs.fat and mtools,
// then only the folder's own entry marked deleted and its cluster freed, as some systems
// remove a folder. The Deleted tree lists and saves its whole content, as The Sleuth Kit does.
#include "TestSupport.h"

#include "util/ByteView.h"

#include <gtest/gtest.h>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

TEST(DeletedFolderContent, ItemsWhoseEntriesWereNotMarkedComeBackWithTheirFolder) {
    TempDir dir;
    const fs::path image = dir / "fat16.img";
    std::vector<std::uint8_t> kept(3000);
    for (std::size_t i = 0; i < kept.size(); ++i) kept[i] = static_cast<std::uint8_t>('a' + i % 26);
    writeFile(dir / "KEPT.TXT", kept);
    const std::string i = "'" + image.string() + "'";
    int code = 0;
    toolOutput("mkfs.fat -C -F 16 -s 1 -n GONEDIR " + i + " 16384 >/dev/null && mmd -i " + i + " ::OLD && mcopy -i " +
                   i + " '" + (dir / "KEPT.TXT").string() + "' ::OLD/KEPT.TXT",
               &code);
    if (code != 0) GTEST_SKIP() << "mkfs.fat or mtools is missing";
    auto bytes = readFile(image);
    const tarvik::ByteView boot(bytes);
    const std::size_t reserved = boot.u16or0(0x0E), fats = boot.u8or0(0x10), fatSectors = boot.u16or0(0x16);
    const std::size_t root = (reserved + fats * fatSectors) * 512;
    std::size_t entry = root;
    while (entry < root + 512 && std::string(reinterpret_cast<char*>(&bytes[entry]), 3) != "OLD") entry += 32;
    ASSERT_LT(entry, root + 512);
    const std::uint32_t cluster = tarvik::ByteView(bytes).u16or0(entry + 26);
    bytes[entry] = 0xE5;
    for (std::size_t copy = 0; copy < fats; ++copy) {
        bytes[(reserved + copy * fatSectors) * 512 + 2 * cluster] = 0;
        bytes[(reserved + copy * fatSectors) * 512 + 2 * cluster + 1] = 0;
    }
    writeFile(image, bytes);

    const CommandResult ls = runCli({"ls", image.string(), "--deleted", "-r"});
    EXPECT_EQ(ls.exitCode, 0) << ls.err;
    EXPECT_NE(ls.out.find("KEPT.TXT"), std::string::npos) << ls.out;
    const CommandResult cat = runCli({"cat", image.string(), "--deleted", "_LD/KEPT.TXT"});
    EXPECT_EQ(cat.exitCode, 0) << cat.err;
    EXPECT_EQ(cat.out, std::string(kept.begin(), kept.end()));
    if (!toolOutput("command -v fls").empty()) {
        const std::string fls = toolOutput("fls -rd " + i);
        EXPECT_NE(fls.find("KEPT.TXT"), std::string::npos) << fls;
    }
}

}  // namespace
