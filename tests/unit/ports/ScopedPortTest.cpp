// Scoped ports: each installs its port and puts back the one before, also when scopes nest
// and when a scope is left early.
#include "FatTestSupport.h"
#include "fat/DisplayName.h"
#include "fat/Options.h"
#include "ports/ScopedPort.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct NoDialogs : UserDialogs {
    void ShowMessage(MessageKind, const std::string&, const std::string&) override {}
    Answer AskYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer AskYesNoAll(const std::string&, const std::string&) override { return Answer::No; }
};

struct NoLog : LogSink {
    void Add(const std::string&) override {}
};

TEST(ScopedPort, InstallsAndPutsBackThePortBefore) {
    NoDialogs outer, inner;
    NoLog log;
    ASSERT_EQ(CurrentUserDialogs(), nullptr);
    {
        const ScopedUserDialogs first(&outer);
        EXPECT_EQ(CurrentUserDialogs(), &outer);
        {
            const ScopedUserDialogs second(&inner);
            const ScopedLogSink sink(&log);
            EXPECT_EQ(CurrentUserDialogs(), &inner);
            EXPECT_EQ(CurrentLogSink(), &log);
        }
        EXPECT_EQ(CurrentUserDialogs(), &outer);
        EXPECT_EQ(CurrentLogSink(), nullptr);
    }
    EXPECT_EQ(CurrentUserDialogs(), nullptr);
}

TEST(ScopedPort, LeavingEarlyUndoesToo) {
    NoDialogs dialogs;
    const auto command = [&](bool failEarly) {
        const ScopedUserDialogs installed(&dialogs);
        if (failEarly) return 2;
        return 0;
    };
    for (const bool early : {true, false}) {
        command(early);
        EXPECT_EQ(CurrentUserDialogs(), nullptr) << early;
    }
}

TEST(ScopedPort, DisplayNameOptionsFollowTheScope) {
    TOptions star;
    star.DeletedUseMultiByte = false;
    star.DeletedCharAnsi = "*";
    const std::string deleted = "\xE5" "ILE.TXT";
    const std::string plain = DisplayName(deleted);
    {
        const ScopedDisplayNameOptions installed(&star);
        EXPECT_EQ(DisplayName(deleted), "*ILE.TXT");
    }
    EXPECT_EQ(DisplayName(deleted), plain);
}

}  // namespace
}  // namespace tarvik
