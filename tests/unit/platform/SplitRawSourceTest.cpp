// Split raw images: which files make a set, reads across the pieces, and every piece kept
// from the writers while the set is open.
#include "TestSupport.h"
#include "platform/ByteSource.h"
#include "platform/ExaminedSources.h"
#include "platform/SplitRawSource.h"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

TEST(SplitRawSource, NamesOfANumberedRun) {
    const std::pair<const char*, const char*> cases[] = {
        {"disk.001", "disk.002"}, {"disk.009", "disk.010"}, {"d/x.000", "d/x.001"}, {"x.aa", "x.ab"},
        {"x.az", "x.ba"},         {"x.999", ""},            {"x.zz", ""},           {"x.abz", "x.aca"},
        {"x.Aa", ""},             {"x.1", ""},              {"dir.1/disk", ""},    {"noext", ""},
    };
    for (const auto& [path, next] : cases) EXPECT_EQ(NextSplitSegment(path), next) << path;
    // A suffix longer than any number is looked at as digits, not converted (it once threw).
    for (const char* path : {"x.99999999999999999999999", "x.0000000000000000000000001"})
        EXPECT_EQ(SplitRawSegments(path), std::vector<std::string>{path});
}

struct SplitSet : ::testing::Test {
    test::TempDir dir;
    std::vector<std::uint8_t> whole;
    // Pieces of 1000, 1000 and 345 bytes of a counting pattern.
    void make(const std::vector<std::string>& names) {
        whole.resize(2345);
        for (std::size_t i = 0; i < whole.size(); ++i) whole[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
        for (std::size_t p = 0; p < names.size(); ++p) {
            const auto from = whole.begin() + static_cast<std::ptrdiff_t>(p * 1000);
            const auto to = p + 1 == names.size() ? whole.end() : from + 1000;
            test::writeFile(dir / names[p], std::vector<std::uint8_t>(from, to));
        }
    }
};

TEST_F(SplitSet, TheFirstFileOpensTheWholeSet) {
    for (const std::vector<std::string>& names :
         {std::vector<std::string>{"disk.001", "disk.002", "disk.003"}, {"disk.000", "disk.001", "disk.002"},
          {"disk.aa", "disk.ab", "disk.ac"}}) {
        make(names);
        std::string error;
        auto source = openFileSource((dir / names[0]).string(), &error);
        ASSERT_TRUE(source) << error;
        EXPECT_EQ(source->size(), whole.size()) << names[0];
        // A read across both seams, and one that runs past the end.
        std::vector<std::uint8_t> bytes(1500);
        ASSERT_TRUE(source->readAt(700, bytes));
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), whole.begin() + 700)) << names[0];
        EXPECT_FALSE(source->readAt(whole.size() - 10, bytes));
        for (const auto& name : names) EXPECT_TRUE(ExaminedSourceAt((dir / name).string())) << name;
        source.reset();
        for (const auto& name : names) std::filesystem::remove(dir / name);
    }
}

TEST_F(SplitSet, ALaterPieceOrALonePieceIsOneFile) {
    make({"disk.001", "disk.002", "disk.003"});
    std::string error;
    auto second = openFileSource((dir / "disk.002").string(), &error);
    ASSERT_TRUE(second) << error;
    EXPECT_EQ(second->size(), 1000u);
    second.reset();
    std::filesystem::remove(dir / "disk.003");
    std::filesystem::rename(dir / "disk.002", dir / "disk.003");
    // A gap in the set is named rather than read as a shorter disk.
    EXPECT_FALSE(openFileSource((dir / "disk.001").string(), &error));
    EXPECT_EQ(error, (dir / "disk.001").string() + ": piece " + (dir / "disk.002").string() +
                         " of the split image is missing");
    std::filesystem::remove(dir / "disk.003");
    auto alone = openFileSource((dir / "disk.001").string(), &error);
    ASSERT_TRUE(alone) << error;
    EXPECT_EQ(alone->size(), 1000u);
}

TEST_F(SplitSet, EveryPieceButTheLastHasTheFirstOnesSize) {
    make({"disk.001", "disk.002", "disk.003"});
    std::string error;
    // The last piece may be shorter (it is) or longer; a middle piece may be neither.
    test::writeFile(dir / "disk.003", std::vector<std::uint8_t>(1500, 7));
    EXPECT_TRUE(openFileSource((dir / "disk.001").string(), &error)) << error;
    for (const std::size_t middle : {999u, 1001u, 0u}) {
        test::writeFile(dir / "disk.002", std::vector<std::uint8_t>(middle, 1));
        EXPECT_FALSE(openFileSource((dir / "disk.001").string(), &error)) << middle;
        EXPECT_EQ(error, (dir / "disk.001").string() + ": piece " + (dir / "disk.002").string() +
                             " of the split image holds " + std::to_string(middle) + " bytes, not the 1000 of the first piece");
    }
}

}  // namespace
}  // namespace tarvik::platform
