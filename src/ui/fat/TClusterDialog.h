// "Select cluster range": the first and last cluster that the lost-data search examines, by
// two sliders (0 to 50 over the volume's clusters) and two edits, with the size of the range.
// Made once and kept: each use starts from the sliders' last positions, not from the caller's
// proposal; the caller reads StartCluster and EndCluster back after Execute.
#pragma once

#include "ui/fat/TRangeDialog.h"

namespace tarvik::ui {

class TClusterDialog : public TRangeDialog {
    Q_OBJECT
public:
    explicit TClusterDialog(QWidget* parent = nullptr);

    // Set by the caller before Execute.
    std::uint32_t MaxCluster = 0;       // the drive's cluster count
    std::uint32_t StartCluster = 2;     // the answer after Execute
    std::uint32_t EndCluster = 0;       // the answer after Execute
    std::uint32_t BytesPerCluster = 0;  // 32 bits: 64 KiB clusters

    QSlider *TrackBarStartClus, *TrackBarEndClus;
    QLineEdit *EditStartClus, *EditEndClus;

    bool Execute() { return ExecuteInto(StartCluster, EndCluster); }
    void FormActivate() override;
    // Also "Apply": the size of the typed range in MB.
    void UpdateSize() override;
    void TrackBarStartClusChange(int position) { StartSliderMoved(position); }
    void TrackBarEndClusChange(int position) { EndSliderMoved(position); }

protected:
    void StartSliderMoved(int position) override;
    void EndSliderMoved(int position) override;
    // Data clusters are numbered from 2: the last one is MaxCluster + 1.
    std::uint64_t LowestValue() const override { return 2; }
    std::uint64_t HighestValue() const override { return std::uint64_t(MaxCluster) + 1; }
    QString UnitName() const override { return "cluster"; }
};

}  // namespace tarvik::ui
