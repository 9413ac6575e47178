// "Select cluster range": the first and last cluster that the lost-data search examines, by
// two sliders (0 to 50 over the volume's clusters) and two edits, with the size of the range.
// Made once and kept: each use starts from the sliders' last positions, not from the caller's
// proposal; the caller reads StartCluster and EndCluster back after Execute.
#pragma once

#include <QDialog>

#include <cstdint>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

namespace tarvik::ui {

class TClusterDialog : public QDialog {
    Q_OBJECT
public:
    explicit TClusterDialog(QWidget* parent = nullptr);

    // Set by the caller before Execute.
    std::uint32_t MaxCluster = 0;       // the drive's cluster count
    std::uint32_t StartCluster = 2;     // the answer after Execute
    std::uint32_t EndCluster = 0;       // the answer after Execute
    std::uint32_t BytesPerCluster = 0;  // 32 bits: 64 KiB clusters

    QGroupBox *GroupBox1, *GroupBox2;
    QSlider *TrackBarStartClus, *TrackBarEndClus;
    QLineEdit *EditStartClus, *EditEndClus;
    QLabel* LabelSize;
    QPushButton *ButtonOK, *ButtonCancel, *ButtonApply;

    // Shows the dialog modally; false when it was not closed with OK (the fields stay).
    // Otherwise each edit that holds a whole decimal number goes to its field; no other check.
    bool Execute();

    // What the dialog does when it is shown and when a slider moves.
    void FormActivate();
    void TrackBarStartClusChange(int position);
    void TrackBarEndClusChange(int position);
    // Also "Apply": the size of the typed range in MB.
    void UpdateSize();

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace tarvik::ui
