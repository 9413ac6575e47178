// What the system information tells of this machine's folders.
#include "TestSupport.h"

#include "platform/SystemFacts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tarvik::platform {
namespace {

TEST(SystemFacts, SystemFolderIsTheFolderOfTheCLibrary) {
    test::TempDir dir;
    SystemFactSources sources;
    sources.processMaps = (dir / "maps").string();
    struct Case {
        const char* maps;
        const char* folder;
    } cases[] = {
        {"55d0-55d1 r--p 00000000 fe:00 1 /usr/bin/tarvik\n"
         "7f19-7f1a r--p 00000000 fe:00 2 /usr/lib/x86_64-linux-gnu/libcap.so.2\n"
         "7f1b-7f1c r-xp 00026000 fe:00 3 /usr/lib/x86_64-linux-gnu/libc.so.6\n",
         "/usr/lib/x86_64-linux-gnu"},
        {"7f1b-7f1c r-xp 00000000 08:01 4 /lib/libc-2.31.so\n", "/lib"},
        {"7f1b-7f1c rw-p 00000000 00:00 0 [heap]\n", ""},
    };
    for (const Case& c : cases) {
        std::ofstream(dir / "maps") << c.maps;
        EXPECT_EQ(ReadSystemFacts(sources).systemFolder, c.folder) << c.maps;
    }
    // This process runs with a C library, in a folder that exists.
    const std::string own = ReadSystemFacts().systemFolder;
    ASSERT_FALSE(own.empty());
    EXPECT_TRUE(std::filesystem::is_directory(own)) << own;
}

}  // namespace
}  // namespace tarvik::platform
