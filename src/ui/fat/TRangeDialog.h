// The frame the two range dialogs share ("Select sector range", "Select cluster range"): a
// start and an end group, each a slider of 0 to 50 beside an edit, the "Size to scan:" label,
// and OK, Cancel and Apply. The subclasses hold the rules: what a slider position means, what
// the dialog shows when it opens, how the size is written and which numbers the range may take.
// OK refuses a start or an end outside those limits, or a start after the end, with a message
// that names the limits.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tarvik {
class EngineContext;
}

namespace tarvik::ui {

class TRangeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSliderSteps = 50;

    // Where the warning of a range out of limits goes (none: it is not shown).
    const EngineContext* Engine = nullptr;

    QGroupBox *GroupBox1, *GroupBox2;
    QLabel* LabelSize;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonApply;

    // Each time the dialog is shown: captions, sliders and edits, the size.
    virtual void FormActivate() = 0;
    // The size of the range in the edits (also "Apply"); invalid text leaves the label as it is.
    virtual void UpdateSize() = 0;
    // OK: only a range within the limits closes the dialog; any other gets a message.
    void accept() override;

protected:
    TRangeDialog(const QString& caption, int width, int height, QWidget* parent);

    // Modal; false when not closed with OK (start and end unchanged). Otherwise each edit that
    // holds a whole decimal number goes into its variable; an edit without one leaves it.
    bool ExecuteInto(std::uint32_t& start, std::uint32_t& end);
    virtual void StartSliderMoved(int position) = 0;
    virtual void EndSliderMoved(int position) = 0;
    // The first and last number the range may hold, and the unit's name ("sector").
    virtual std::uint64_t LowestValue() const = 0;
    virtual std::uint64_t HighestValue() const = 0;
    virtual QString UnitName() const = 0;
    void showEvent(QShowEvent* event) override;

    QSlider *startSlider_, *endSlider_;
    QLineEdit *startEdit_, *endEdit_;

private:
    // The caller's fields while Execute runs: what an edit without a number stands for.
    const std::uint32_t* startField_ = nullptr;
    const std::uint32_t* endField_ = nullptr;
};

// The message of a refused range: "The start sector and the end sector must lie between 0
// and 999, and the start must not come after the end."
std::string RangeLimitsMessage(const QString& unit, std::uint64_t lowest, std::uint64_t highest);

// The whole text as an unsigned 32-bit decimal number (no sign, no blanks).
std::optional<std::uint32_t> DecimalNumber(const QString& text);

}  // namespace tarvik::ui
