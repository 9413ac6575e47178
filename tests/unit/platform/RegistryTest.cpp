#include "platform/Registry.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tarvik::platform;
using tarvik::test::TempDir;

TEST(Registry, TypedValuesCaseInsensitiveNamesAndKeys) {
    TempDir dir;
    Registry reg(dir / "registry.json");
    EXPECT_FALSE(reg.keyExists(RegHive::CurrentUser, "Software\\Tarvik\\General"));
    ASSERT_TRUE(reg.writeString(RegHive::CurrentUser, "Software\\Tarvik\\General", "Home page", "file:///x"));
    ASSERT_TRUE(reg.writeDword(RegHive::CurrentUser, "\\SOFTWARE\\tarvik\\general\\", "Count", 0xFFFFFFFFu));
    EXPECT_TRUE(reg.keyExists(RegHive::CurrentUser, "software/TARVIK/General"));
    EXPECT_FALSE(reg.keyExists(RegHive::LocalMachine, "Software\\Tarvik\\General"));

    auto text = reg.readValue(RegHive::CurrentUser, "SOFTWARE\\TARVIK\\GENERAL", "HOME PAGE");
    ASSERT_TRUE(text);
    EXPECT_EQ(text->type, RegValue::Type::String);
    EXPECT_EQ(text->text, "file:///x");
    auto count = reg.readValue(RegHive::CurrentUser, "Software\\Tarvik\\General", "count");
    ASSERT_TRUE(count);
    EXPECT_EQ(count->type, RegValue::Type::Dword);
    EXPECT_EQ(count->dword, 0xFFFFFFFFu);

    // Writing under another case replaces the value, it does not add a second one.
    ASSERT_TRUE(reg.writeString(RegHive::CurrentUser, "Software\\Tarvik\\General", "COUNT", "text now"));
    EXPECT_EQ(reg.readValue(RegHive::CurrentUser, "Software\\Tarvik\\General", "Count")->text, "text now");

    ASSERT_TRUE(reg.deleteValue(RegHive::CurrentUser, "Software\\Tarvik\\General", "count"));
    EXPECT_FALSE(reg.readValue(RegHive::CurrentUser, "Software\\Tarvik\\General", "Count"));
    ASSERT_TRUE(reg.deleteKey(RegHive::CurrentUser, "Software\\Tarvik"));
    EXPECT_FALSE(reg.keyExists(RegHive::CurrentUser, "Software\\Tarvik\\General"));
}

TEST(Registry, CorruptFileReadsAsEmptyIsKeptAsideAndReplacedOnWrite) {
    TempDir dir;
    {
        std::ofstream out(dir / "registry.json");
        out << "{ this is not json";
    }
    Registry reg(dir / "registry.json");
    EXPECT_FALSE(reg.readValue(RegHive::CurrentUser, "Software\\Tarvik\\General", "Version"));
    EXPECT_NE(reg.lastProblem(), "");
    ASSERT_TRUE(reg.writeString(RegHive::CurrentUser, "Software\\Tarvik\\General", "Version", "1"));
    EXPECT_EQ(reg.readValue(RegHive::CurrentUser, "Software\\Tarvik\\General", "Version")->text, "1");
    EXPECT_TRUE(std::filesystem::exists(dir / "registry.json.corrupt"));
}

TEST(Registry, UnwritableFolderFailsWrites) {
    Registry reg("/proc/tarvik-cannot-write/registry.json");
    EXPECT_FALSE(reg.writeString(RegHive::CurrentUser, "K", "V", "x"));
    EXPECT_FALSE(reg.createKey(RegHive::CurrentUser, "K"));
}

TEST(Registry, DefaultFileFollowsTheConfigFolderVariable) {
    ::setenv("TARVIK_CONFIG_DIR", "/tmp/tarvik-config-test", 1);
    EXPECT_EQ(Registry::defaultFile(), "/tmp/tarvik-config-test/registry.json");
    ::unsetenv("TARVIK_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", "/tmp/xdg", 1);
    EXPECT_EQ(Registry::defaultFile(), "/tmp/xdg/tarvik/registry.json");
    ::unsetenv("XDG_CONFIG_HOME");
}
