// The browser's options: defaults, the round trip through the registry stand-in, a missing
// value that stops the reading, write errors, and what ApplyOptions switches.
#include "FatTestSupport.h"
#include "TestEngine.h"
#include "TestSupport.h"
#include "devices/ReadCache.h"
#include "fat/Options.h"
#include "platform/ErrorMode.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using platform::RegHive;
using platform::Registry;

// The names of every value Save writes, in the order the later tests rely on: a value that stops
// Load leaves the values above it as stored and those from it on at their defaults.
const char* const kValueOrder[] = {
    "UseINT13", "UseINT13EXT", "UseINT25", "EnableWinErrorMsg", "EnableCache", "FileListFontName",
    "FileListFontSize", "FileListFontColor", "FileListFontHeight", "FileListFontPixelsPerInch",
    "LostDefaultSize", "DeletedCharAnsi", "DeletedCharMultibyte", "DeletedUseMultiByte", "FindLostFiles",
    "SearchDeletedFolders",
    "LostEstimateSizes",
};

// Sets every stored field away from the value the tests expect by default, so a field that was
// truly read can be told apart from one left untouched.
TOptions changed() {
    TOptions o;
    o.UseINT13 = false;
    o.UseINT13EXT = false;
    o.UseINT25 = false;
    o.EnableWinErrorMsg = false;
    o.EnableCache = false;
    // Fields in the order Name, Size, Color, Height, PixelsPerInch, the same order expectSame
    // checks them in.
    o.FileListFont = {"DejaVu Sans", 11, 0x00FF00, -15, 96};
    o.LostDefaultSize = 12;
    o.DeletedCharAnsi = "#";
    o.DeletedCharMultibyte = "##";
    o.DeletedUseMultiByte = true;
    o.FindLostFiles = false;
    o.SearchDeletedFolders = false;
    o.LostEstimateSizes = true;
    return o;
}

// Compares each stored field; LogLevel is left out, since it is not among the values in
// kValueOrder.
void expectSame(const TOptions& a, const TOptions& b) {
    EXPECT_EQ(a.UseINT13, b.UseINT13);
    EXPECT_EQ(a.UseINT13EXT, b.UseINT13EXT);
    EXPECT_EQ(a.UseINT25, b.UseINT25);
    EXPECT_EQ(a.EnableWinErrorMsg, b.EnableWinErrorMsg);
    EXPECT_EQ(a.EnableCache, b.EnableCache);
    EXPECT_EQ(a.FileListFont.Name, b.FileListFont.Name);
    EXPECT_EQ(a.FileListFont.Size, b.FileListFont.Size);
    EXPECT_EQ(a.FileListFont.Color, b.FileListFont.Color);
    EXPECT_EQ(a.FileListFont.Height, b.FileListFont.Height);
    EXPECT_EQ(a.FileListFont.PixelsPerInch, b.FileListFont.PixelsPerInch);
    EXPECT_EQ(a.LostDefaultSize, b.LostDefaultSize);
    EXPECT_EQ(a.DeletedCharAnsi, b.DeletedCharAnsi);
    EXPECT_EQ(a.DeletedCharMultibyte, b.DeletedCharMultibyte);
    EXPECT_EQ(a.DeletedUseMultiByte, b.DeletedUseMultiByte);
    EXPECT_EQ(a.FindLostFiles, b.FindLostFiles);
    EXPECT_EQ(a.SearchDeletedFolders, b.SearchDeletedFolders);
    EXPECT_EQ(a.LostEstimateSizes, b.LostEstimateSizes);
}

// Each test gets a fresh temporary folder, so the registry file starts without the options key;
// dialogs collects the message boxes that Load and Save show.
struct OptionsTest : ::testing::Test {
    test::TempDir dir;
    Registry reg{dir / "registry.json"};
    test::RecordingDialogs dialogs;
};

TEST_F(OptionsTest, FirstStartKeepsTheDefaultsSilently) {
    TOptions o;
    o.Load(tarvik::test::Engine(), reg);
    expectSame(o, TOptions{});
    EXPECT_EQ(o.LostDefaultSize, 1474560u);
    EXPECT_EQ(o.DeletedCharAnsi, "_");
    EXPECT_EQ(o.DeletedCharMultibyte, "__");
    EXPECT_EQ(o.LogLevel, 3);
    EXPECT_TRUE(dialogs.boxes.empty());
    // Loading with no key neither complains nor creates the key.
    EXPECT_FALSE(reg.keyExists(RegHive::CurrentUser, kOptionsKey));
}

TEST_F(OptionsTest, RoundTripWithTheValuesTypes) {
    const TOptions saved = changed();
    TOptions copy = saved;
    copy.Save(tarvik::test::Engine(), reg);
    EXPECT_TRUE(dialogs.boxes.empty());
    for (const char* name : kValueOrder) {
        const auto v = reg.readValue(RegHive::CurrentUser, kOptionsKey, name);
        ASSERT_TRUE(v) << name;
        const std::string n = name;
        // Only the font name and the two deleted-marker texts are strings; every other value, the
        // font's size, colour and height included, is a DWORD.
        const bool isString = n == "FileListFontName" || n == "DeletedCharAnsi" || n == "DeletedCharMultibyte";
        EXPECT_EQ(v->type, isString ? platform::RegValue::Type::String : platform::RegValue::Type::Dword) << name;
    }
    // Booleans are stored as the DWORDs 0 and 1.
    EXPECT_EQ(reg.readValue(RegHive::CurrentUser, kOptionsKey, "UseINT13")->dword, 0u);
    EXPECT_EQ(reg.readValue(RegHive::CurrentUser, kOptionsKey, "DeletedUseMultiByte")->dword, 1u);
    TOptions loaded;
    loaded.Load(tarvik::test::Engine(), reg);
    expectSame(loaded, saved);
    EXPECT_TRUE(dialogs.boxes.empty());
}

TEST_F(OptionsTest, MissingValueStopsTheReading) {
    changed().Save(tarvik::test::Engine(), reg);
    // The value is removed outright, yet the message calls it an invalid data type.
    ASSERT_TRUE(reg.deleteValue(RegHive::CurrentUser, kOptionsKey, "EnableCache"));
    TOptions o;
    o.Load(tarvik::test::Engine(), reg);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].kind, MessageKind::Error);
    EXPECT_EQ(dialogs.boxes[0].text, "Could not read from registry: Invalid data type for 'EnableCache'");
    // Read before the gap: stored values; from the gap on: defaults.
    EXPECT_FALSE(o.UseINT13);
    EXPECT_FALSE(o.UseINT13EXT);
    EXPECT_FALSE(o.UseINT25);
    EXPECT_FALSE(o.EnableWinErrorMsg);
    EXPECT_TRUE(o.EnableCache);
    // The font name keeps its empty default, because it comes after EnableCache in the reading
    // order.
    EXPECT_EQ(o.FileListFont.Name, "");
    EXPECT_EQ(o.LostDefaultSize, 1474560u);
    EXPECT_FALSE(o.DeletedUseMultiByte);
}

// SearchDeletedFolders may be absent without a message; FindLostFiles, which comes before it, is
// still read, and the folder search stays at its default of on.
TEST_F(OptionsTest, AKeyWrittenBeforeTheFolderSearchKeepsItsDefaultSilently) {
    changed().Save(tarvik::test::Engine(), reg);
    ASSERT_TRUE(reg.deleteValue(RegHive::CurrentUser, kOptionsKey, "SearchDeletedFolders"));
    TOptions o;
    o.Load(tarvik::test::Engine(), reg);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(o.FindLostFiles);  // read, as stored
    EXPECT_TRUE(o.SearchDeletedFolders);
}

// The size estimate came after the other values: a key written without it loads without a
// complaint, the estimate off.
TEST_F(OptionsTest, AKeyFromBeforeTheSizeEstimateLoadsSilently) {
    changed().Save(tarvik::test::Engine(), reg);
    ASSERT_TRUE(reg.deleteValue(RegHive::CurrentUser, kOptionsKey, "LostEstimateSizes"));
    TOptions o;
    o.Load(tarvik::test::Engine(), reg);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(o.LostEstimateSizes);
    // Values ahead of the missing estimate still keep what was stored.
    EXPECT_FALSE(o.FindLostFiles);
}

TEST_F(OptionsTest, ValueOfAnotherTypeStopsTheReadingAndMissingTextIsEmpty) {
    changed().Save(tarvik::test::Engine(), reg);
    // Two faults: a missing text value, and a boolean written as a string. Only the second stops
    // the reading.
    ASSERT_TRUE(reg.deleteValue(RegHive::CurrentUser, kOptionsKey, "DeletedCharAnsi"));
    ASSERT_TRUE(reg.writeString(RegHive::CurrentUser, kOptionsKey, "DeletedUseMultiByte", "1"));
    TOptions o;
    o.Load(tarvik::test::Engine(), reg);
    EXPECT_EQ(o.DeletedCharAnsi, "");  // missing text: empty, no message
    // The reading went on past the missing DeletedCharAnsi, since the next text still has its
    // stored value.
    EXPECT_EQ(o.DeletedCharMultibyte, "##");
    EXPECT_FALSE(o.DeletedUseMultiByte);
    // FindLostFiles comes after the bad value, so it keeps its default of true.
    EXPECT_TRUE(o.FindLostFiles);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Could not read from registry: Invalid data type for 'DeletedUseMultiByte'");
}

TEST_F(OptionsTest, WriteErrorShowsItsBox) {
    // The folder under /proc does not exist, so writing the registry file must fail.
    Registry broken("/proc/tarvik-no-such-folder/registry.json");
    TOptions().Save(tarvik::test::Engine(), broken);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // Only the prefix is checked; rfind at position 0 tests that the text starts with it.
    EXPECT_EQ(dialogs.boxes[0].text.rfind("Could not write to registry: ", 0), 0u);
}

TEST_F(OptionsTest, ApplyOptionsSetsTheCacheAndTheErrorMode) {
    TOptions o;
    o.EnableCache = false;
    o.EnableWinErrorMsg = false;
    ApplyOptions(o, tarvik::test::Engine());
    EXPECT_FALSE(CacheEnabled());
    // With Windows error messages off, the error mode is set to fail critical errors; with them
    // on, it is 0.
    EXPECT_EQ(platform::ErrorMode(), platform::kSemFailCriticalErrors);
    o.EnableCache = true;
    o.EnableWinErrorMsg = true;
    ApplyOptions(o, tarvik::test::Engine());
    EXPECT_TRUE(CacheEnabled());
    EXPECT_EQ(platform::ErrorMode(), 0u);
    // The cache switch lives outside the options object, so the test turns it back off for the
    // tests that follow.
    SetCacheEnabled(false);
}

}  // namespace
}  // namespace tarvik
