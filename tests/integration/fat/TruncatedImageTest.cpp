// A FAT16 image made by mkfs.fat and mtools, with a folder of 80 files whose later clusters
// lie past the end of the image once it is cut short (as a copy that stopped early). The
// listing shows what the image holds, then says that the rest could not be read, and exits 1;
// `cat` of a file it cannot reach says so too; the lost-data search ends at the image's end.
#include "TestSupport.h"

#include "util/ByteView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace tarvik::test;
namespace fs = std::filesystem;

TEST(TruncatedImage, ListingsSayTheImageEndedAndExitOne) {
    TempDir dir;
    const fs::path whole = dir / "whole.img", cut = dir / "cut.img";
    const std::string img = "'" + whole.string() + "'", file = "'" + (dir / "f.txt").string() + "'";
    int code = 0;
    toolOutput("export MTOOLS_SKIP_CHECK=1; mkfs.fat -C -F 16 -s 1 " + img + " 20480 >/dev/null && mmd -i " + img +
                   " ::/big && for i in $(seq 1 80); do echo \"file $i\" > " + file + " && mcopy -i " + img + " " +
                   file + " ::/big/file$i.txt || exit 1; done",
               &code);
    if (code != 0) GTEST_SKIP() << "mkfs.fat or mtools is missing";

    const CommandResult full = runCli({"ls", whole.string(), "big"});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    // The folder's first cluster follows the root folder; its later ones come after the files
    // written in between. Keep the image up to 30 sectors into the data area.
    auto bytes = readFile(whole);
    const tarvik::ByteView boot(bytes);
    const std::size_t dataStart =
        (boot.u16or0(0x0E) + boot.u8or0(0x10) * boot.u16or0(0x16) + boot.u16or0(0x11) * 32 / 512) * 512;
    bytes.resize(dataStart + 30 * 512);
    writeFile(cut, bytes);

    const CommandResult ls = runCli({"ls", cut.string(), "big"});
    EXPECT_EQ(ls.exitCode, 1) << ls.err;
    EXPECT_GT(ls.out.size(), 0u);
    EXPECT_LT(ls.out.size(), full.out.size());
    EXPECT_NE(ls.err.find("lies past the end of the source: the image is cut short"), std::string::npos) << ls.err;

    const CommandResult cat = runCli({"cat", cut.string(), "big/file80.txt"});
    EXPECT_EQ(cat.exitCode, 1);
    EXPECT_NE(cat.err.find("no item"), std::string::npos) << cat.err;
    EXPECT_NE(cat.err.find("the image is cut short"), std::string::npos) << cat.err;

    // The lost-data search ends at the image's end: one line says so, and the command fails.
    const CommandResult lost = runCli({"lost", cut.string()});
    EXPECT_EQ(lost.exitCode, 1) << lost.err;
    const std::string cutShort = "lie past the end of the source: the image is cut short, the search ended there";
    const auto said = lost.err.find(cutShort);
    EXPECT_NE(said, std::string::npos) << lost.err;
    EXPECT_EQ(lost.err.find(cutShort, said + 1), std::string::npos) << lost.err;
    EXPECT_NE(lost.err.find("lost-data search of clusters 2 to 31:"), std::string::npos) << lost.err;
    // At most: the notice at opening (both sizes), the summary, the line above and the count
    // of folder or FAT sectors not read; never a line per missing sector.
    EXPECT_NE(lost.err.find("but its device holds"), std::string::npos) << lost.err;
    EXPECT_LE(std::count(lost.err.begin(), lost.err.end(), '\n'), 4) << lost.err;

    const CommandResult whole80 = runCli({"cat", whole.string(), "big/file80.txt"});
    EXPECT_EQ(whole80.out, "file 80\n");
}

}  // namespace
