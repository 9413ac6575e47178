// The desktop program's command line: DEBUG, images, help, version, refused options and "--".
#include "app/core/StartArguments.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

using Action = StartArguments::Action;

TEST(StartArguments, Table) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        bool debug;
        std::vector<std::string> images;
        std::string refused;
    } cases[] = {
        {{}, Action::Run, false, {}, ""},
        {{"DEBUG", "a.img", "b.img"}, Action::Run, true, {"a.img", "b.img"}, ""},
        {{"debug"}, Action::Run, false, {"debug"}, ""},          // only "DEBUG" itself
        {{"a.img", "DEBUG"}, Action::Run, false, {"a.img", "DEBUG"}, ""},  // only as the first
        {{"a.img", "--help"}, Action::Help, false, {}, ""},
        {{"-h"}, Action::Help, false, {}, ""},
        {{"--bogus", "--version"}, Action::Version, false, {}, ""},  // help and version win
        {{"a.img", "--bogus", "-x"}, Action::Refuse, false, {"a.img"}, "--bogus"},
        {{"--", "--help", "-x.img"}, Action::Run, false, {"--help", "-x.img"}, ""},
        {{"-"}, Action::Run, false, {"-"}, ""},
    };
    for (const Case& c : cases) {
        const StartArguments parsed = ParseStartArguments(c.args);
        const std::string what = ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.action, c.action) << what;
        if (c.action == Action::Help || c.action == Action::Version) continue;
        EXPECT_EQ(parsed.debug, c.debug) << what;
        EXPECT_EQ(parsed.images, c.images) << what;
        EXPECT_EQ(parsed.refused, c.refused) << what;
    }
    EXPECT_EQ(RefusedOptionText("--bogus"),
              "tarvik: unknown option '--bogus'\nTry 'tarvik --help' for more information.\n");
}

}  // namespace
}  // namespace tarvik
