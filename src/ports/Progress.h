// The progress port: the one progress display of a long operation (device scan, searches,
// saving, find) with four text lines, a percentage bar, a time-left estimate and Cancel.
// The arithmetic (refresh throttle, estimate) lives here; the desktop dialog and the
// terminal progress bar only draw what it decides, through the protected hooks.
#pragma once

#include "platform/Clock.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace tarvik {

// What a display shows under its texts.
enum class ProgressBar : std::uint8_t {
    None,          // the texts alone
    Plain,         // a bar from zero
    WithTimeLeft,  // a bar from zero and the estimate of the time left
};

// The caption, the four lines and the bar that a long operation starts its display with.
struct ProgressSetup {
    std::string Caption{};
    std::string Line1{}, Line2{}, Line3{}, Line4{};
    ProgressBar Bar = ProgressBar::None;
};

class Progress {
public:
    explicit Progress(const platform::Clock& clock = platform::steadyClock()) : clock_(&clock) {}
    virtual ~Progress() = default;

    // Set by the caller before stepping.
    std::uint32_t Maximum = 0;   // the amount that is 100 %
    std::uint32_t Step = 1;      // added by StepIt
    std::uint32_t Interval = 0;  // least milliseconds between two refreshes

    // Sets every text (an empty one clears its line); a bar starts from zero.
    void Setup(const ProgressSetup& setup);
    // Each non-empty text replaces its caption or line; an empty one leaves it unchanged.
    void SetTexts(const std::string& caption, const std::string& line1, const std::string& line2,
                  const std::string& line3, const std::string& line4);
    void StepIt();
    // True at most once per Interval: callers update their texts then.
    bool RefreshDue();
    // The time until the next StepIt does not count (for example a question to the user).
    void RestartEstimate() { lastEstimateTick_ = 0; }

    // Cancel was asked for since the display was last shown.
    bool Cancelled() const { return cancelled_.load(); }
    void Cancel() { cancelled_.store(true); }

    // Shows the display (which clears Cancelled) and hides it.
    void Show();
    void Hide();
    bool Visible() const { return visible_; }

    // Keeps the program responsive between two steps of a long operation (the window's
    // dialog runs its events; the base has nothing to run).
    virtual void PumpMessages();

    // State, for the forms and for tests.
    std::uint32_t Position() const { return position_; }
    std::uint32_t ElapsedSeconds() const { return elapsedSeconds_; }
    int BarPercent() const { return barPercent_; }
    const std::string& Caption() const { return caption_; }
    const std::string& Line(int i) const { return lines_.at(static_cast<std::size_t>(i)); }
    const std::string& TimeLeftText() const { return timeLeft_; }
    bool BarVisible() const { return barVisible_; }

protected:
    // Drawing hooks; the base class keeps the state, a form shows it.
    virtual void showTexts() {}
    virtual void showBar() {}
    virtual void showTimeLeft() {}
    virtual void showWindow(bool /*visible*/) {}

private:
    void UpdateTimeLeft();

    const platform::Clock* clock_;
    std::string caption_;
    std::array<std::string, 4> lines_;
    std::string timeLeft_;
    std::uint32_t position_ = 0;
    std::uint32_t lastUpdateTick_ = 0;
    std::uint32_t lastEstimateTick_ = 0;
    std::uint32_t elapsedSeconds_ = 0;
    int barPercent_ = 0;
    bool barVisible_ = false;
    bool showTimeLeftWanted_ = false;
    bool updated_ = false;
    bool visible_ = false;
    std::atomic<bool> cancelled_{false};
};

// "Time left: 30 second(s)" / "Time left: 2 minute(s)".
std::string FormatTimeLeft(std::uint32_t seconds);

}  // namespace tarvik
