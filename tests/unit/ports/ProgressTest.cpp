/*
 * Unit tests of Progress on a ManualClock, so every elapsed time is exact: the time-left text and
 * bar percent, the wait of more than five seconds before any estimate, the refresh throttle, a job
 * with nothing to do, and the caption and line texts with cancelling. A last test checks the
 * layout of EngineContext's hex dump as lines reach a LogSink.
 */
#include "ports/Log.h"
#include "ports/EngineContext.h"
#include "ports/Progress.h"

#include <gtest/gtest.h>

using namespace tarvik;

namespace {
// The first step starts the estimate's clock; then two more steps 5001 ms apart bring the
// position to `half` and to `full`.
void stepTwice(Progress& p, platform::ManualClock& clock, std::uint32_t half, std::uint32_t full) {
    // StepIt adds Step to the position, so the three steps give 1, then 1 + (half − 1) = half,
    // then half + (full − half) = full.
    p.Step = 1;
    p.StepIt();
    clock.advance(5001);
    p.Step = half - 1;
    p.StepIt();
    clock.advance(5001);
    p.Step = full - half;
    p.StepIt();
}
}  // namespace

TEST(Progress, TimeLeftInSecondsAndMinutes) {
    platform::ManualClock clock;
    Progress p(clock);
    p.Maximum = 1000;
    p.Setup({.Caption = "Saving", .Bar = ProgressBar::WithTimeLeft});
    // At position 250 of 1000 after 10.002 s, the whole job is estimated at 1000 / 250 × 10 s = 40
    // s, which leaves 30 s. The bar shows 250 / 1000 = 25 %.
    stepTwice(p, clock, 125, 250);
    EXPECT_EQ(p.Position(), 250u);
    EXPECT_EQ(p.ElapsedSeconds(), 10u);
    EXPECT_EQ(p.TimeLeftText(), "Time left: 30 second(s)");
    EXPECT_EQ(p.BarPercent(), 25);

    p.Setup({.Caption = "Saving", .Bar = ProgressBar::WithTimeLeft});  // a new run starts from zero elapsed
    EXPECT_EQ(p.ElapsedSeconds(), 0u);
    EXPECT_EQ(p.TimeLeftText(), "");
    // At position 100 of 1000 after 10 s, the estimate is 100 s in all, which leaves 90 s.
    stepTwice(p, clock, 50, 100);
    EXPECT_EQ(p.TimeLeftText(), "Time left: 2 minute(s)");  // 90 s
    // Above 60 s the text counts minutes, rounded to the nearest: 90 s gives 2 and 89 s gives 1,
    // while exactly 60 s is still shown in seconds.
    EXPECT_EQ(FormatTimeLeft(89), "Time left: 1 minute(s)");
    EXPECT_EQ(FormatTimeLeft(60), "Time left: 60 second(s)");
}

TEST(Progress, EstimateWaitsFiveSecondsAndPastTheEndShowsNothingLeft) {
    platform::ManualClock clock;
    Progress p(clock);
    p.Maximum = 10;
    p.Setup({.Bar = ProgressBar::WithTimeLeft});
    p.StepIt();
    clock.advance(5000);
    p.StepIt();
    // The position is 2 here, after exactly 5000 ms, and that is not enough for an estimate.
    EXPECT_EQ(p.TimeLeftText(), "");  // not more than 5 s yet
    clock.advance(1);
    p.StepIt();
    EXPECT_EQ(p.TimeLeftText(), "Time left: 12 second(s)");  // 10 / 3 × 5 s − 5 s
    // These steps take the position past Maximum (23 of 10). The later expectations show that the
    // time left then stays at 0 and the bar at 100 %.
    for (int i = 0; i < 20; ++i) p.StepIt();
    clock.advance(6000);
    p.StepIt();
    EXPECT_EQ(p.TimeLeftText(), "Time left: 0 second(s)");
    EXPECT_EQ(p.BarPercent(), 100);
}

TEST(Progress, RefreshThrottle) {
    platform::ManualClock clock;
    Progress p(clock);
    p.Maximum = 100;
    p.Interval = 500;
    p.Setup({.Bar = ProgressBar::Plain});
    p.StepIt();  // refreshes: nothing shown yet
    // A refresh is due once, and each due refresh restarts the interval. A new one is due only
    // after strictly more than Interval ms: 500 ms is not enough, 501 ms is.
    EXPECT_TRUE(p.RefreshDue());
    EXPECT_FALSE(p.RefreshDue());
    clock.advance(500);
    EXPECT_FALSE(p.RefreshDue());
    clock.advance(1);
    EXPECT_TRUE(p.RefreshDue());
    p.StepIt();  // within the interval of that refresh: no bar update
    EXPECT_FALSE(p.RefreshDue());
}

// With Maximum 0 the bar reads full. No time-left text appears even after more than 5 s.
TEST(Progress, NothingToDoShowsAFullBar) {
    platform::ManualClock clock;
    Progress p(clock);
    p.Maximum = 0;
    p.Step = 0;
    p.Setup({.Bar = ProgressBar::WithTimeLeft});
    p.StepIt();
    clock.advance(6000);
    p.StepIt();
    EXPECT_EQ(p.BarPercent(), 100);
    EXPECT_EQ(p.TimeLeftText(), "");
}

TEST(Progress, TextsAndCancel) {
    Progress p;
    p.Setup({.Caption = "Caption", .Line1 = "one", .Line2 = "two", .Line4 = "four"});
    // Empty arguments leave the texts set by Setup as they are. Line() is counted from 0, so
    // Line(1) is Line2.
    p.SetTexts("", "", "", "", "");
    EXPECT_EQ(p.Caption(), "Caption");
    EXPECT_EQ(p.Line(1), "two");
    p.SetTexts("", "", "", "three", "");
    EXPECT_EQ(p.Line(2), "three");
    EXPECT_EQ(p.Line(3), "four");
    p.Cancel();
    EXPECT_TRUE(p.Cancelled());
    // Show clears a cancel left over from before.
    p.Show();
    EXPECT_FALSE(p.Cancelled());
}

namespace {
struct Lines : LogSink {
    std::vector<std::string> lines;
    void Add(const std::string& line) override { lines.push_back(line); }
};
}  // namespace

TEST(Log, HexDumpLayout) {
    std::vector<std::uint8_t> bytes(32);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 8);
    Lines sink;
    EngineContext engine;
    engine.LogLines = &sink;
    engine.Log("", 1);
    engine.LogHexDump(bytes, 32);
    // The five lines are the empty line from Log, the header, one row for each 16 bytes, and a
    // closing empty line.
    ASSERT_EQ(sink.lines.size(), 5u);
    EXPECT_EQ(sink.lines[0], "");  // empty lines are kept
    EXPECT_EQ(sink.lines[1], "Hexdump: ");
    EXPECT_EQ(sink.lines[2],
              "0000h :  00 08 10 18 20 28 30 38 40 48 50 58 60 68 70 78  :  ..\x10\x18 (08@HPX`hpx");
    // The second row starts at offset 0x10.
    EXPECT_EQ(sink.lines[3].substr(0, 7), "0010h :");
    EXPECT_EQ(sink.lines[4], "");
}
