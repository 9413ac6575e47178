// THexDump: a file's bytes as lines of offset, hex bytes and characters, drawn by the control
// itself over HexDumpLayout, which decides the layout and reads only the blocks of the
// lines on screen, so a file of gigabytes opens at once. The scroll bar has 65,536 steps
// whatever the file's size; the keys and a click move a cursor line that the view follows.
#pragma once

#include "app/core/HexDumpLayout.h"

#include <QAbstractScrollArea>
#include <QColor>

#include <cstdint>

namespace tarvik {
class FileBytes;
}

namespace tarvik::ui {

class THexDump : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit THexDump(QWidget* parent = nullptr);

    // Attaches a stream (not owned) and shows it from its start.
    void SetStream(FileBytes& Stream);
    // Forgets the stream (before it is freed): nothing to show, keys do nothing.
    void ClearStream();
    bool HasData() const { return paging_.HasData(); }

    // Column switches and colours repaint; the layout follows at the next size or font change.
    bool ShowAddress() const { return paging_.ShowAddress; }
    void SetShowAddress(bool show);
    bool ShowCharacters() const { return paging_.ShowCharacters; }
    void SetShowCharacters(bool show);
    // Index 0 address, 1 hex data, 2 characters.
    QColor Colors(int index) const { return colors_[index]; }
    void SetColors(int index, const QColor& color);
    QColor Color() const { return background_; }
    void SetColor(const QColor& color);
    // A one-pixel border around the control, or none.
    bool Border() const { return frameShape() != QFrame::NoFrame; }
    void SetBorder(bool single);

    // The layout and the lines as drawn (for the tests and measurements).
    HexDumpLayout& Paging() { return paging_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // The scroll bar moves the top line through its actions, never the viewport's pixels.
    void scrollContentsBy(int, int) override {}

private:
    void ApplyFont();
    void Relayout();
    void ScrollBarAction(int action);
    // After a move: the content shifted by one band when the top moved by one line, else
    // drawn anew; the scroll bar's thumb follows unless the user holds it.
    void Moved(std::int64_t topMoved, std::int64_t cursorBefore, bool moveThumb = true);
    void UpdateScrollBar();
    QRect BandRect(std::int64_t line) const;

    HexDumpLayout paging_;
    FileBytes* stream_ = nullptr;
    QColor background_{0xFF, 0xFF, 0xFF};
    QColor colors_[3] = {Qt::black, Qt::black, Qt::black};
};

}  // namespace tarvik::ui
