// A plain viewer of a file's bytes as a hex dump or as text, read through the drive's
// cluster chain with the chosen FAT mode; it shows the first part of large files.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QPlainTextEdit;

namespace tarvik {
class TFATdrive;
}

namespace tarvik::ui {

// The most bytes the viewer reads.
inline constexpr std::uint32_t kViewerLimit = 256 * 1024;

class FileViewerBox : public QDialog {
    Q_OBJECT
public:
    explicit FileViewerBox(QWidget* parent = nullptr);
    QPlainTextEdit* Text;

    // Reads the file (FatMode 0: consecutive clusters, k: FAT copy k) and shows it.
    void Show(TFATdrive& drive, const std::string& name, std::uint8_t fatMode, std::uint32_t size,
              std::uint32_t firstCluster, bool hex);
};

}  // namespace tarvik::ui
