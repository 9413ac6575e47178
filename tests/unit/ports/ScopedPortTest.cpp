// Scoped ports: each puts its port into a slot of a context and puts back the one before,
// also when scopes nest and when a scope is left early.
#include "FatTestSupport.h"
#include "ports/EngineContext.h"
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
    EngineContext engine;
    NoDialogs outer, inner;
    NoLog log;
    ASSERT_EQ(engine.Dialogs, nullptr);
    {
        const ScopedPort<UserDialogs> first(engine.Dialogs, &outer);
        EXPECT_EQ(engine.Dialogs, &outer);
        {
            const ScopedPort<UserDialogs> second(engine.Dialogs, &inner);
            const ScopedPort<LogSink> sink(engine.LogLines, &log);
            EXPECT_EQ(engine.Dialogs, &inner);
            EXPECT_EQ(engine.LogLines, &log);
        }
        EXPECT_EQ(engine.Dialogs, &outer);
        EXPECT_EQ(engine.LogLines, nullptr);
    }
    EXPECT_EQ(engine.Dialogs, nullptr);
}

TEST(ScopedPort, LeavingEarlyUndoesToo) {
    EngineContext engine;
    NoDialogs dialogs;
    const auto command = [&](bool failEarly) {
        const ScopedPort<UserDialogs> installed(engine.Dialogs, &dialogs);
        if (failEarly) return 2;
        return 0;
    };
    for (const bool early : {true, false}) {
        command(early);
        EXPECT_EQ(engine.Dialogs, nullptr) << early;
    }
}

}  // namespace
}  // namespace tarvik
