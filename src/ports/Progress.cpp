/*
 * Keeps the state of a progress display and decides when it is redrawn. Setup resets the bar.
 * StepIt advances the position and, at most once per Interval, recomputes the percentage; every
 * five seconds or more it also refreshes the time-left estimate. RefreshDue lets callers throttle
 * their own text updates against the same last-update tick. Derived displays draw through the show
 * hooks, which are called right after the fields they show change.
 */
#include "ports/Progress.h"

#include "ports/Log.h"

#include <cmath>

namespace tarvik {

namespace {
// Rounds halves to even, as the estimate's arithmetic asks.
std::int64_t roundHalfEven(double v) { return static_cast<std::int64_t>(std::nearbyint(v)); }
}  // namespace

std::string FormatTimeLeft(std::uint32_t seconds) {
    // Up to a minute shows seconds; beyond that, minutes rounded half to even, so 90 s gives 2
    // minutes (1.5 rounds to 2) and 150 s also gives 2 (2.5 rounds to 2).
    if (seconds <= 60) return "Time left: " + std::to_string(seconds) + " second(s)";
    return "Time left: " + std::to_string(roundHalfEven(seconds / 60.0)) + " minute(s)";
}

void Progress::Setup(const ProgressSetup& setup) {
    caption_ = setup.Caption;
    lines_ = {setup.Line1, setup.Line2, setup.Line3, setup.Line4};
    const bool showProgress = setup.Bar != ProgressBar::None;
    if (showProgress) {
        timeLeft_.clear();
        barPercent_ = 0;
        position_ = 0;
        lastUpdateTick_ = 0;
        lastEstimateTick_ = 0;
        elapsedSeconds_ = 0;
        updated_ = true;
    }
    barVisible_ = showProgress;
    showTimeLeftWanted_ = setup.Bar == ProgressBar::WithTimeLeft;
    showTexts();
    showBar();
    showTimeLeft();
}

void Progress::SetTexts(const std::string& caption, const std::string& line1, const std::string& line2,
                        const std::string& line3, const std::string& line4) {
    if (!caption.empty()) caption_ = caption;
    const std::array<const std::string*, 4> given = {&line1, &line2, &line3, &line4};
    for (std::size_t i = 0; i < 4; ++i)
        if (!given[i]->empty()) lines_[i] = *given[i];
    showTexts();
}

void Progress::StepIt() {
    position_ += Step;
    const std::uint32_t now = clock_->tickMs();
    // A last tick of zero means nothing has been drawn yet, so the first step always redraws;
    // later steps within Interval ms only advance the position.
    if (lastUpdateTick_ != 0 && now <= lastUpdateTick_ + Interval) return;
    updated_ = true;
    lastUpdateTick_ = now;
    // With nothing to do (Maximum 0) the work is complete; past the end the bar stays full.
    barPercent_ = Maximum == 0 ? 100
                               : static_cast<int>(std::min<std::int64_t>(
                                     100, roundHalfEven(double(position_) / Maximum * 100.0)));
    showBar();
    if (!showTimeLeftWanted_) return;
    // The first drawn step only starts the estimate clock; elapsed seconds accumulate from the
    // steps after it.
    if (lastEstimateTick_ == 0) {
        lastEstimateTick_ = now;
        return;
    }
    if (now > lastEstimateTick_ + 5000) {
        elapsedSeconds_ += static_cast<std::uint32_t>(roundHalfEven((now - lastEstimateTick_) / 1000.0));
        lastEstimateTick_ = now;
        UpdateTimeLeft();
    }
}

void Progress::UpdateTimeLeft() {
    // No estimate without progress; past the end nothing is left (rather than a wrapped figure).
    if (position_ == 0) return;
    // Elapsed time is scaled by Maximum over position: 100 of 400 done in 30 s gives a total of
    // 120 s, so 90 s are left.
    const std::int64_t total = roundHalfEven(double(Maximum) / position_ * elapsedSeconds_);
    const std::int64_t left = std::max<std::int64_t>(0, total - elapsedSeconds_);
    timeLeft_ = FormatTimeLeft(static_cast<std::uint32_t>(left));
    showTimeLeft();
}

bool Progress::RefreshDue() {
    if (updated_) {
        updated_ = false;
        return true;
    }
    const std::uint32_t now = clock_->tickMs();
    if (lastUpdateTick_ == 0 || now > lastUpdateTick_ + Interval) {
        updated_ = false;
        lastUpdateTick_ = now;
        return true;
    }
    return false;
}

void Progress::Show() {
    cancelled_.store(false);
    visible_ = true;
    showWindow(true);
}

void Progress::Hide() {
    visible_ = false;
    showWindow(false);
}

void Progress::PumpMessages() {}

}  // namespace tarvik
