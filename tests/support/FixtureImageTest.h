// A test on a fixture image made by the real tools (tests/fixtures/NAME.sh): the image and the
// tree of originals its script keeps beside it (IMAGE.tree), skipped with the reason when the
// image cannot be made here, and proven unchanged after each test.
#pragma once

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace tarvik::test {

struct FixtureImageTest : ::testing::Test {
    std::filesystem::path image, tree;
    std::uint64_t hashBefore = 0;
    TempDir temp;

    // Called from SetUp; skips the test when the image cannot be made.
    void UseFixture(const std::string& name) {
        std::string why;
        image = fixtureImage(name, &why);
        if (image.empty()) GTEST_SKIP() << why;
        tree = image.string() + ".tree";
        hashBefore = fileHash(image);
    }
    void TearDown() override {
        if (!image.empty()) {
            EXPECT_EQ(fileHash(image), hashBefore) << "the examined image changed";
        }
    }
    // tarvik-cli SUBCOMMAND IMAGE ARGS...
    CommandResult cli(std::vector<std::string> args) {
        args.insert(args.begin() + 1, image.string());
        return runCli(args);
    }
};

}  // namespace tarvik::test
