#include "app/core/Settings.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace tarvik;
using platform::RegHive;
using platform::Registry;

namespace {

struct SettingsFixture : ::testing::Test {
    test::TempDir dir;
    Registry reg{dir / "registry.json"};
    std::vector<std::string> opened;

    void SetUp() override {
        SetShellOpenHandler([this](const std::string& target) { opened.push_back(target); });
    }
    void TearDown() override { SetShellOpenHandler(nullptr); }

    std::string stored(const char* name) {
        auto v = reg.readValue(RegHive::CurrentUser, kSettingsKey, name);
        return v ? v->text : "<missing>";
    }
    void store(const char* name, const std::string& text) {
        reg.writeString(RegHive::CurrentUser, kSettingsKey, name, text);
    }
};

}  // namespace

TEST_F(SettingsFixture, FirstStartWritesEveryDefaultAndOpensHelpOnce) {
    LoadSettings(reg);
    EXPECT_EQ(Settings().ProductVersion, "5.5.4");
    EXPECT_EQ(stored("Version"), "5.5.4");
    EXPECT_EQ(stored("ShutDown"), "0");
    EXPECT_EQ(stored("SavePath"), "D:\\Tarvik");
    EXPECT_EQ(stored("IfFirstRun"), "0");
    EXPECT_EQ(stored("Help"), DefaultHelpURL());
    EXPECT_EQ(stored("Home page"), DefaultHomePageURL());
    EXPECT_EQ(stored("Support").rfind("mailto:", 0), 0u);
    EXPECT_EQ(MainCaption(), "Tarvik 5.5.4");

    EXPECT_TRUE(ApplyFirstRunRule(reg));
    EXPECT_EQ(opened, std::vector<std::string>{Settings().HelpURL});
    EXPECT_EQ(stored("IfFirstRun"), "1");
    LoadSettings(reg);
    EXPECT_FALSE(ApplyFirstRunRule(reg));
    EXPECT_EQ(opened.size(), 1u);

    // Deleting the whole key makes the next start a first start again.
    reg.deleteKey(RegHive::CurrentUser, "Software\\Tarvik");
    LoadSettings(reg);
    EXPECT_TRUE(ApplyFirstRunRule(reg));
}

TEST_F(SettingsFixture, EmptyValueIsReplacedAndChangedVersionChangesTheCaption) {
    store("Version", "");
    LoadSettings(reg);
    EXPECT_EQ(stored("Version"), "5.5.4");
    store("Version", "6.0 test");
    LoadSettings(reg);
    EXPECT_EQ(MainCaption(), "Tarvik 6.0 test");
    store("Version", "5.5.4");
    LoadSettings(reg);
}

TEST_F(SettingsFixture, FirstRunTextsAreTrimmed) {
    struct Case {
        const char* text;
        bool opens;
    };
    for (const Case& c : {Case{" 0 ", true}, Case{"\t0\r\n", true}, Case{"00", false}, Case{"false", false},
                          Case{"1", false}}) {
        store("IfFirstRun", c.text);
        opened.clear();
        EXPECT_EQ(ApplyFirstRunRule(reg), c.opens) << c.text;
        EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    }
}

TEST_F(SettingsFixture, ValueOfAnotherTypeOrCorruptFileDoesNotStopStartUp) {
    reg.writeDword(RegHive::CurrentUser, kSettingsKey, "Version", 7);
    LoadSettings(reg);
    EXPECT_EQ(Settings().ProductVersion, "5.5.4");
    EXPECT_EQ(stored("Version"), "5.5.4");

    {
        std::ofstream out(dir / "registry.json");
        out << "\x01\x02 garbage";
    }
    LoadSettings(reg);
    EXPECT_EQ(Settings().ProductVersion, "5.5.4");
    EXPECT_EQ(stored("Version"), "5.5.4");
}

TEST_F(SettingsFixture, KeyThatCannotBeOpenedUsesDefaultsAndSkipsTheFirstRunRule) {
    Registry broken("/proc/tarvik-no-such-folder/registry.json");
    std::string text;
    EXPECT_FALSE(ReadRegString(broken, RegHive::CurrentUser, kSettingsKey, "Version", text));
    EXPECT_FALSE(WriteRegString(broken, RegHive::CurrentUser, kSettingsKey, "Version", "x"));
    LoadSettings(broken);
    EXPECT_EQ(Settings().ProductVersion, "5.5.4");
    EXPECT_FALSE(ApplyFirstRunRule(broken));
    EXPECT_TRUE(opened.empty());
}
