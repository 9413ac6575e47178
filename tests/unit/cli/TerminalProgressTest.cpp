#include "cli/TerminalProgress.h"

#include <gtest/gtest.h>

#include <pty.h>
#include <unistd.h>

#include <string>

using tarvik::cli::TerminalProgress;

namespace {
std::string drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    return text;
}
}  // namespace

TEST(TerminalProgress, DrawsABarOnATerminalOnly) {
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) GTEST_SKIP() << "no pseudo terminal here";
    std::FILE* terminal = ::fdopen(slave, "w");
    {
        tarvik::platform::ManualClock clock;
        TerminalProgress progress(terminal, clock);
        progress.Maximum = 4;
        progress.Setup({.Caption = "Recovering", .Line1 = "report.doc", .Bar = tarvik::ProgressBar::Plain});
        progress.Show();
        progress.StepIt();
        clock.advance(1);
        progress.StepIt();
        progress.Hide();
    }
    std::fclose(terminal);
    const std::string drawn = drain(master);
    ::close(master);
    EXPECT_NE(drawn.find("] 50% report.doc"), std::string::npos) << drawn;
    EXPECT_NE(drawn.find("[###############..............."), std::string::npos);

    std::FILE* file = std::tmpfile();
    {
        TerminalProgress progress(file);
        progress.Maximum = 2;
        progress.Setup({.Caption = "Recovering", .Line1 = "x", .Bar = tarvik::ProgressBar::Plain});
        progress.Show();
        progress.StepIt();
    }
    EXPECT_EQ(std::ftell(file), 0L);  // nothing written where no terminal watches
    std::fclose(file);
}
