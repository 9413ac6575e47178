/*
 * Draws and drives the hex view. The widget passes sizes, fonts, keys, clicks, wheel notches and
 * scroll bar actions to its HexDumpLayout, which holds the top line, the cursor line and the
 * blocks read from the stream. Each input first records the cursor line, then asks the layout for
 * the move and hands the top's change to Moved. Moved repaints only what changed: a one-line move
 * shifts the pixels, a larger jump redraws everything, and the old and new cursor bands are
 * redrawn. A change of stream, font or size needs Relayout, which recomputes the layout, sets the
 * scroll bar and loads the blocks on screen.
 */
#include "ui/fat/THexDump.h"

#include "devices/FileBytes.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QScrollBar>
#include <QTextOption>
#include <QWheelEvent>

#include <algorithm>

namespace tarvik::ui {

namespace {

// The cursor line's background: a tint, so the keys' line shows without hiding the bytes.
const QColor kCursorTint{0xDD, 0xE8, 0xFF};

}  // namespace

THexDump::THexDump(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    SetBorder(true);
    // The bar has a fixed number of positions whatever the file's length; the layout maps a
    // position to a line and back.
    verticalScrollBar()->setRange(0, kHexScrollSteps - 1);
    // Scrolling follows the bar's actions, which only the user triggers, so setting the thumb from
    // code never moves the view a second time.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, &THexDump::ScrollBarAction);
    setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Called directly so the layout has a line height and character width before the first resize.
    ApplyFont();
}

void THexDump::SetStream(FileBytes& Stream) {
    stream_ = &Stream;
    // The reader checks stream_ at each read, so a read after ClearStream returns 0 bytes and does
    // not touch a freed stream.
    paging_.SetStream(Stream.Size(), [this](std::uint64_t offset, std::span<std::uint8_t> into) -> std::uint32_t {
        if (!stream_) return 0;
        return static_cast<std::uint32_t>(stream_->ReadAt(offset, into));
    });
    // Relayout sizes the layout to the viewport, places the thumb and loads the blocks of the
    // first screen.
    Relayout();
}

void THexDump::ClearStream() {
    stream_ = nullptr;
    // The layout is emptied before Relayout, so no blocks are loaded and the bands paint only
    // background.
    paging_.Clear();
    Relayout();
}

void THexDump::SetShowAddress(bool show) {
    // An unchanged switch returns early and costs no repaint.
    if (show == paging_.ShowAddress) return;
    paging_.ShowAddress = show;
    viewport()->update();
}

void THexDump::SetShowCharacters(bool show) {
    if (show == paging_.ShowCharacters) return;
    paging_.ShowCharacters = show;
    viewport()->update();
}

void THexDump::SetColors(int index, const QColor& color) {
    // Indices outside 0..2 and an unchanged colour are ignored without a repaint.
    if (index < 0 || index > 2 || colors_[index] == color) return;
    colors_[index] = color;
    viewport()->update();
}

void THexDump::SetColor(const QColor& color) {
    background_ = color;
    viewport()->update();
}

void THexDump::SetBorder(bool single) {
    setFrameShape(single ? QFrame::Box : QFrame::NoFrame);
    setLineWidth(1);
}

void THexDump::ApplyFont() {
    const QFontMetrics metrics(font());
    // The layout measures every column in one character cell, here the width of 'D' in the
    // fixed-pitch font.
    paging_.SetFontMetrics(metrics.height(), metrics.horizontalAdvance(QLatin1Char('D')));
    Relayout();
}

void THexDump::Relayout() {
    // The viewport's size is used, not the widget's, so the frame and the scroll bar take no room
    // from the lines.
    paging_.Layout(viewport()->width(), viewport()->height());
    UpdateScrollBar();
    paging_.LoadVisibleBlocks();
    viewport()->update();
}

void THexDump::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    // The thumb's length shows how much of the file is on screen.
    const double scale = paging_.ScrollScale();
    // ScrollScale is lines per bar step, so the page is the visible lines in steps. For example,
    // 40 visible lines at 4 lines a step give a page of 10 steps. A scale of 0 gives the whole
    // range, so the thumb fills the bar, and the result is clamped to 1..kHexScrollSteps.
    const double page = scale > 0 ? paging_.VisibleLines() / scale : kHexScrollSteps;
    bar->setPageStep(static_cast<int>(std::clamp(page, 1.0, double(kHexScrollSteps))));
    bar->setSliderPosition(paging_.Thumb());
}

void THexDump::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Relayout();
}

void THexDump::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    // A new font changes the line height and the character width, so the whole layout is rebuilt.
    if (event->type() == QEvent::FontChange) ApplyFont();
}

QRect THexDump::BandRect(std::int64_t line) const {
    // The band is relative to the top line. A line off screen gives a rectangle outside the
    // viewport, and updating that rectangle paints nothing.
    const std::int64_t band = line - paging_.TopLine();
    return QRect(0, static_cast<int>(band * paging_.LineHeight()), viewport()->width(), paging_.LineHeight());
}

void THexDump::Moved(std::int64_t topMoved, std::int64_t cursorBefore, bool moveThumb) {
    if (moveThumb) verticalScrollBar()->setSliderPosition(paging_.Thumb());
    paging_.LoadVisibleBlocks();
    // A move of one line shifts the pixels by one band, so Qt repaints only the exposed band. For
    // example, topMoved 1 scrolls by -LineHeight: the content moves up and the bottom band is
    // drawn anew.
    if (topMoved == 1 || topMoved == -1) {
        viewport()->scroll(0, static_cast<int>(-topMoved * paging_.LineHeight()));
    } else if (topMoved != 0) {
        // A larger jump redraws the whole viewport, which also covers both cursor bands, so there
        // is nothing left to do.
        viewport()->update();
        return;
    }
    // BandRect uses the new top line, so the old cursor's rectangle is where that line lies after
    // the shift.
    if (cursorBefore != paging_.CursorLine()) {
        viewport()->update(BandRect(cursorBefore));
        viewport()->update(BandRect(paging_.CursorLine()));
    }
}

void THexDump::ScrollBarAction(int action) {
    const std::int64_t cursor = paging_.CursorLine();
    // Arrow and page clicks on the bar move by the layout's steps, and Moved then puts the thumb
    // where the layout says.
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd: Moved(paging_.ScrollBy(paging_.LineStep()), cursor); break;
    case QAbstractSlider::SliderSingleStepSub: Moved(paging_.ScrollBy(-paging_.LineStep()), cursor); break;
    case QAbstractSlider::SliderPageStepAdd: Moved(paging_.ScrollBy(paging_.PageStep()), cursor); break;
    case QAbstractSlider::SliderPageStepSub: Moved(paging_.ScrollBy(-paging_.PageStep()), cursor); break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderToMinimum:
    case QAbstractSlider::SliderToMaximum:
        // The thumb stays where the user put it.
        Moved(paging_.ScrollToThumb(verticalScrollBar()->sliderPosition()), cursor, false);
        break;
    default: break;
    }
}

void THexDump::keyPressEvent(QKeyEvent* event) {
    HexKey key;
    switch (event->key()) {
    case Qt::Key_PageUp: key = HexKey::PageUp; break;
    case Qt::Key_PageDown: key = HexKey::PageDown; break;
    case Qt::Key_End: key = HexKey::End; break;
    case Qt::Key_Home: key = HexKey::Home; break;
    case Qt::Key_Up: key = HexKey::Up; break;
    case Qt::Key_Down: key = HexKey::Down; break;
    default: QAbstractScrollArea::keyPressEvent(event); return;  // Escape reaches the dialog
    }
    // The cursor line from before the move lets Moved repaint the band it leaves.
    const std::int64_t cursor = paging_.CursorLine();
    Moved(paging_.Key(key), cursor);
    event->accept();
}

void THexDump::mousePressEvent(QMouseEvent* event) {
    if (!hasFocus()) setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton) return;
    const std::int64_t cursor = paging_.CursorLine();
    // The y coordinate is in viewport pixels; the layout picks the line under it.
    Moved(paging_.Click(static_cast<int>(event->position().y())), cursor);
}

void THexDump::wheelEvent(QWheelEvent* event) {
    // Three lines a notch (120); touchpads send parts of a notch.
    const int lines = event->angleDelta().y() / 40;
    // A delta under 40 gives 0 lines and is dropped without being added to the next event.
    if (lines == 0) return;
    const std::int64_t cursor = paging_.CursorLine();
    // Negated: a forward notch (positive delta) scrolls toward the start of the file.
    Moved(paging_.ScrollBy(-lines), cursor);
    event->accept();
}

void THexDump::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.setFont(font());
    const int lineHeight = paging_.LineHeight();
    const int width = viewport()->width();
    const int addressWidth = paging_.AddressWidth();
    const int charWidth = paging_.CharWidth();
    QTextOption hexOption(Qt::AlignLeft | Qt::AlignVCenter);
    // Any tab in the hex text advances by three character cells.
    hexOption.setTabStopDistance(3 * charWidth);
    hexOption.setWrapMode(QTextOption::NoWrap);
    const QRect dirty = event->rect();
    for (int band = 0; band < paging_.VisibleLines(); ++band) {
        const QRect rect(0, band * lineHeight, width, lineHeight);
        // Bands outside the dirty rectangle are skipped, so a one-line scroll or a cursor move
        // draws only one or two lines.
        if (!rect.intersects(dirty)) continue;
        const std::int64_t line = paging_.TopLine() + band;
        // The tint needs data and a real line, so bands past the last line get the plain
        // background.
        const bool cursor = paging_.HasData() && line == paging_.CursorLine() && line < paging_.LineCount();
        painter.fillRect(rect, cursor ? kCursorTint : background_);
        // Past the end of the file a band is left as background only.
        if (line >= paging_.LineCount()) continue;
        const QRect text = rect.adjusted(1, 0, 0, 0);
        if (paging_.ShowAddress) {
            painter.setPen(colors_[0]);
            painter.drawText(QRect(text.left(), text.top(), addressWidth, lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(paging_.AddressText(line)));
        }
        const HexLine bytes = paging_.Line(line);
        painter.setPen(colors_[1]);
        painter.drawText(QRectF(text.left() + addressWidth, text.top(), width, lineHeight),
                         QString::fromStdString(HexDumpLayout::HexText(bytes)), hexOption);
        if (paging_.ShowCharacters) {
            painter.setPen(colors_[2]);
            // CharactersLeft is an absolute x, without the one-pixel inset. The width is clamped
            // to 0 when the viewport is narrower than that column's start.
            const int left = paging_.CharactersLeft();
            painter.drawText(QRect(left, text.top(), std::max(0, width - left), lineHeight),
                             Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(HexDumpLayout::CharText(bytes)));
        }
    }
    // Below the last band (a client taller than the bands): the background.
    const int below = paging_.VisibleLines() * lineHeight;
    if (below < viewport()->height()) painter.fillRect(0, below, width, viewport()->height() - below, background_);
}

}  // namespace tarvik::ui
