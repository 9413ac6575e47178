// The frame the two range dialogs share ("Select sector range", "Select cluster range"): a
// start and an end group, each a slider of 0 to 50 beside an edit, the "Size to scan:" label,
// and OK, Cancel and Apply. The subclasses hold the rules: what a slider position means, what
// the dialog shows when it opens, and how the size is written.
#pragma once

#include <QDialog>

#include <cstdint>
#include <optional>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tarvik::ui {

class TRangeDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kSliderSteps = 50;

    QGroupBox *GroupBox1, *GroupBox2;
    QLabel* LabelSize;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonApply;

    // Each time the dialog is shown: captions, sliders and edits, the size.
    virtual void FormActivate() = 0;
    // The size of the range in the edits (also "Apply"); invalid text leaves the label as it is.
    virtual void UpdateSize() = 0;

protected:
    TRangeDialog(const QString& caption, int width, int height, QWidget* parent);

    // Modal; false when not closed with OK (start and end unchanged). Otherwise each edit that
    // holds a whole decimal number goes into its variable. The range is not checked.
    bool ExecuteInto(std::uint32_t& start, std::uint32_t& end);
    virtual void StartSliderMoved(int position) = 0;
    virtual void EndSliderMoved(int position) = 0;
    void showEvent(QShowEvent* event) override;

    QSlider *startSlider_, *endSlider_;
    QLineEdit *startEdit_, *endEdit_;
};

// The whole text as an unsigned 32-bit decimal number (no sign, no blanks).
std::optional<std::uint32_t> DecimalNumber(const QString& text);

}  // namespace tarvik::ui
