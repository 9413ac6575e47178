/*
 * Checks that SafeFileName turns any name into a single non-empty entry for one folder, and that
 * long names are shortened without splitting a UTF-8 character or losing the extension.
 */
#include "util/SafeFileName.h"

#include <gtest/gtest.h>

using namespace tarvik;

// Slashes and NULs become '_'. An empty name, "." and ".." become underscores, while "...",
// backslashes and non-ASCII letters pass through unchanged.
TEST(SafeFileName, HostileNamesStayOneNameInTheFolder) {
    const struct {
        std::string name;
        std::string safe;
    } cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../etc/passwd", ".._.._etc_passwd"},
        {"/etc/shadow", "_etc_shadow"},
        {std::string("a\0b", 3), "a_b"},
        {"", "_"},
        {".", "_"},
        {"..", "__"},
        {"...", "..."},
        {"back\\slash", "back\\slash"},
        {"Łódź café.txt", "Łódź café.txt"},
    };
    for (const auto& c : cases) {
        const std::string safe = SafeFileName(c.name);
        EXPECT_EQ(safe, c.safe);
        EXPECT_EQ(safe.find('/'), std::string::npos);
        EXPECT_EQ(safe.find('\0'), std::string::npos);
    }
}

TEST(SafeFileName, LongNamesAreCutAtACharacterKeepingTheExtension) {
    std::string name;
    // The name must be shortened to fit kMaxFileNameBytes. Every cut must fall between two-byte
    // characters, and the cut must come before ".txt".
    for (int i = 0; i < 200; ++i) name += "ż";  // 400 bytes
    const std::string safe = SafeFileName(name + ".txt");
    EXPECT_LE(safe.size(), kMaxFileNameBytes);
    EXPECT_EQ(safe.substr(safe.size() - 4), ".txt");
    EXPECT_EQ(safe.substr(0, 4), "żż");
    EXPECT_EQ(safe.size() % 2, 0u);  // 2-byte characters plus ".txt": none was split
}
