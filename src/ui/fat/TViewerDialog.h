// TViewerDialog: the modal viewer of one file, read through the FileBytes its item opens,
// which follow its clusters through a chosen FAT copy or consecutively (a FAT file's through
// a TFATStream, an exFAT file's along its cluster runs). Page "hex" shows the whole file in
// THexDump; page "text" shows at most the first kViewerTextLimit bytes and says so when the
// file holds more, since a deleted or lost file's size may claim gigabytes.
#pragma once

#include "devices/FatModeType.h"

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace tarvik {
class FileBytes;
class TFATdrive;
}  // namespace tarvik

namespace tarvik::ui {

class THexDump;

inline constexpr std::uint32_t kViewerTextLimit = 4u << 20;

class TViewerDialog : public QDialog {
    Q_OBJECT
public:
    explicit TViewerDialog(QWidget* parent = nullptr);
    ~TViewerDialog() override;

    QStackedWidget* Notebook1;
    QWidget *TextPage, *HexPage;
    QPlainTextEdit* RichEdit1;
    QLabel* TextNote;  // what the text page leaves out; hidden when it shows everything
    THexDump* HexDump1;
    // The most bytes the text page loads.
    std::uint32_t TextLimit = kViewerTextLimit;

    // Both show the dialog modally and free the bytes' reader when it closes.
    void ShowHex(const std::string& Name, std::unique_ptr<FileBytes> Bytes);
    void ShowText(const std::string& Name, std::unique_ptr<FileBytes> Bytes);
    // A FAT file read by FatMode.
    void ShowHex(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                 std::uint32_t FirstCluster);
    void ShowText(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                  std::uint32_t FirstCluster);

    // The pages filled without showing the dialog (ShowHex and ShowText, and measurements).
    // Without Bytes (a file the drive cannot read) the page is empty.
    void LoadHex(const std::string& Name, std::unique_ptr<FileBytes> Bytes);
    void LoadText(const std::string& Name, std::unique_ptr<FileBytes> Bytes);
    void LoadHex(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                 std::uint32_t FirstCluster);
    void LoadText(TFATdrive& Drive, const std::string& Name, TFatMode FatMode, std::uint32_t Size,
                  std::uint32_t FirstCluster);
    // Frees the stream; the hex page forgets it first.
    void CloseStream();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowModal();
    std::unique_ptr<FileBytes> stream_;
};

}  // namespace tarvik::ui
