// TViewerDialog: the modal viewer of one file, read through a TFATStream that follows its
// clusters through a chosen FAT copy or consecutively. Page "hex" shows the whole file in
// THexDump; page "text" shows at most the first kViewerTextLimit bytes and says so when the
// file holds more, since a deleted or lost file's size may claim gigabytes.
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>
#include <string>

class QLabel;
class QPlainTextEdit;
class QStackedWidget;

namespace tarvik {
class TFATdrive;
class TFATStream;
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

    // FatMode: 0 consecutive clusters, k FAT copy k, or free clusters only. Both show the dialog modally and free
    // the stream when it closes.
    void ShowHex(TFATdrive& Drive, const std::string& Name, std::uint8_t FatMode, std::uint32_t Size,
                 std::uint32_t FirstCluster);
    void ShowText(TFATdrive& Drive, const std::string& Name, std::uint8_t FatMode, std::uint32_t Size,
                  std::uint32_t FirstCluster);

    // The pages filled without showing the dialog (ShowHex and ShowText, and measurements).
    void LoadHex(TFATdrive& Drive, const std::string& Name, std::uint8_t FatMode, std::uint32_t Size,
                 std::uint32_t FirstCluster);
    void LoadText(TFATdrive& Drive, const std::string& Name, std::uint8_t FatMode, std::uint32_t Size,
                  std::uint32_t FirstCluster);
    // Frees the stream; the hex page forgets it first.
    void CloseStream();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowModal();
    std::unique_ptr<TFATStream> stream_;
};

}  // namespace tarvik::ui
