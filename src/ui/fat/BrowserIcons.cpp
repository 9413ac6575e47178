/*
 * Builds the browser's icons in code rather than loading image files. Each picture is a function
 * that paints on a 16 by 16 unit grid, and drawn() renders it at several pixel sizes into one
 * QIcon. Small helpers paint shared parts such as the folder, the page, the disk and the deleted
 * cross. The lambdas in browserImages, driveImages and toolGlyph layer these parts, and each later
 * part paints over the earlier ones. The two image lists are built once and reused, while
 * toolGlyph draws a new icon on every call.
 */
#include "ui/fat/BrowserIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <functional>

namespace tarvik::ui {

namespace {

// Pictures are drawn on a 16-unit grid and scaled, so both sizes come from one drawing.
using Drawing = std::function<void(QPainter&)>;

// Renders one picture at 16, 24, 32 and 48 pixels and adds the four pixmaps to one QIcon, which
// picks the nearest size wherever it is shown. Each pixmap is filled with transparency first,
// because a new QPixmap's pixels are undefined and the pictures cover only part of the grid.
QIcon drawn(const Drawing& draw) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The factor maps the 16-unit grid onto the pixmap. At 32 pixels it is 2, so the folder
        // corner (15, 13.5) lands on pixel (30, 27); at 24 pixels it is 1.5.
        p.scale(size / 16.0, size / 16.0);
        draw(p);
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Shared colours: the outline of every folder, the fill of a plain folder, the grey of a deleted
// folder and the red of the deleted cross.
const QColor kOutline(90, 70, 20);
const QColor kFolder(240, 200, 80);
const QColor kFolderDeleted(190, 190, 190);
const QColor kDeletedMark(200, 30, 30);

// Draws the tabbed back panel in a shade darker than fill, then the front in fill over it, so the
// front hides the back's lower part. An open folder gets a slanted front that reaches x = 15.5,
// past the back's right edge; a closed folder gets a plain rectangle.
void folder(QPainter& p, const QColor& fill, bool open) {
    p.setPen(QPen(kOutline, 0.8));
    p.setBrush(fill.darker(115));
    QPainterPath back;
    back.moveTo(1, 3.5);
    back.lineTo(6, 3.5);
    back.lineTo(7.5, 5);
    back.lineTo(15, 5);
    back.lineTo(15, 13.5);
    back.lineTo(1, 13.5);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(fill);
    if (open) {
        QPolygonF front({{3, 7}, {15.5, 7}, {13.5, 13.5}, {1, 13.5}});
        p.drawPolygon(front);
    } else {
        p.drawRect(QRectF(1, 6.5, 14, 7));
    }
}

// A sheet with its top right corner cut and the fold drawn in, then four lines in the lines
// colour, 2 units apart from y = 6.5 to 12.5.
void page(QPainter& p, const QColor& fill, const QColor& lines) {
    p.setPen(QPen(QColor(80, 80, 90), 0.8));
    p.setBrush(fill);
    QPolygonF sheet({{3, 1}, {10, 1}, {13, 4}, {13, 15}, {3, 15}});
    p.drawPolygon(sheet);
    p.drawPolyline(QPolygonF({{10, 1}, {10, 4}, {13, 4}}));
    p.setPen(QPen(lines, 0.8));
    for (double y : {6.5, 8.5, 10.5, 12.5}) p.drawLine(QPointF(5, y), QPointF(11, y));
}

// The red cross that marks deleted things, in the lower right corner.
void deletedMark(QPainter& p) {
    // Each stroke is drawn twice: wide and white first, then narrower and red on top. This leaves
    // a white rim of (3.2 - 1.8) / 2 = 0.7 units that sets the cross off from the picture beneath
    // it.
    p.setPen(QPen(Qt::white, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
    p.setPen(QPen(kDeletedMark, 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
}

// (x, y) is the lens centre and r its radius. The handle runs diagonally from 0.7 r to 1.9 r and
// is drawn first, so the lens covers its inner end; for Find (6.5, 6.5, 4.5) it spans 9.65 to
// 15.05.
void magnifier(QPainter& p, double x, double y, double r) {
    p.setPen(QPen(QColor(40, 40, 40), 1.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(x + r * 0.7, y + r * 0.7), QPointF(x + r * 1.9, y + r * 1.9));
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    p.setBrush(QColor(200, 230, 255));
    p.drawEllipse(QPointF(x, y), r, r);
}

void trashCan(QPainter& p) {
    p.setPen(QPen(QColor(60, 60, 70), 0.9));
    p.setBrush(QColor(170, 180, 195));
    p.drawPolygon(QPolygonF({{3.5, 4.5}, {12.5, 4.5}, {11.5, 15}, {4.5, 15}}));
    p.drawRect(QRectF(2, 3, 12, 1.8));
    p.drawRect(QRectF(6, 1.3, 4, 1.7));
    for (double x : {6.3, 8.0, 9.7}) p.drawLine(QPointF(x, 6.5), QPointF(x, 13.3));
}

// The pixel size is the box height cut to a whole number, in grid units, so the painter's scale
// grows the mark with the icon. The pen colour is the text colour.
void questionMark(QPainter& p, const QRectF& box, const QColor& colour) {
    QFont font("DejaVu Sans");
    font.setBold(true);
    font.setPixelSize(int(box.height()));
    p.setFont(font);
    p.setPen(colour);
    p.drawText(box, Qt::AlignCenter, "?");
}

// The front (y 7.5 to 13.5) is drawn after the lighter top face (y 3.5 to 8.5) and overlaps it, so
// only four units of the top stay visible. The light is an unoutlined dot on the right.
void disk(QPainter& p, const QColor& body, const QColor& light) {
    p.setPen(QPen(QColor(40, 40, 50), 1.0));
    p.setBrush(body.lighter(115));
    p.drawRoundedRect(QRectF(1, 3.5, 14, 5), 1.5, 1.5);  // the top face
    p.setBrush(body);
    p.drawRoundedRect(QRectF(1, 7.5, 14, 6), 1.5, 1.5);  // the front
    p.setPen(Qt::NoPen);
    p.setBrush(light);
    p.drawEllipse(QPointF(12.3, 10.5), 1.1, 1.1);
    p.setPen(QPen(QColor(40, 40, 50), 0.8));
    p.drawLine(QPointF(3, 10.5), QPointF(9, 10.5));
}

}  // namespace

// Built on the first call into a function-local static, and every later call returns the same
// vector. The position of each entry is the index callers use for it.
const std::vector<QIcon>& browserImages() {
    static const std::vector<QIcon> images = {
        drawn([](QPainter& p) { folder(p, kFolder, false); }),
        drawn([](QPainter& p) { folder(p, kFolder, true); }),
        drawn([](QPainter& p) { trashCan(p); }),
        drawn([](QPainter& p) {
            // Entry 3 has a blue folder with a dark question mark; entry 4, next, has a folder
            // with a magnifier.
            folder(p, QColor(150, 190, 240), false);
            questionMark(p, QRectF(3, 5.5, 10, 9), QColor(20, 40, 120));
        }),
        drawn([](QPainter& p) {
            folder(p, kFolder, false);
            magnifier(p, 7.5, 8.5, 3.2);
        }),
        drawn([](QPainter& p) { page(p, Qt::white, QColor(120, 140, 200)); }),
        drawn([](QPainter& p) {
            // Entries 6 to 8 reuse the folder and page shapes in grey and add the red cross over
            // the lower right corner.
            folder(p, kFolderDeleted, false);
            deletedMark(p);
        }),
        drawn([](QPainter& p) {
            folder(p, kFolderDeleted, true);
            deletedMark(p);
        }),
        drawn([](QPainter& p) {
            page(p, QColor(235, 235, 235), QColor(170, 170, 170));
            deletedMark(p);
        }),
    };
    return images;
}

// Same once-built static as browserImages: four drive pictures, indexed by position.
const std::vector<QIcon>& driveImages() {
    static const std::vector<QIcon> images = {
        drawn([](QPainter& p) {  // floppy or removable disk
            p.setPen(QPen(QColor(30, 30, 60), 0.9));
            p.setBrush(QColor(60, 90, 170));
            // The outline has a cut top right corner; a grey shutter at the top and a white label
            // at the bottom are drawn over it.
            p.drawPolygon(QPolygonF({{1.5, 1.5}, {13, 1.5}, {14.5, 3}, {14.5, 14.5}, {1.5, 14.5}}));
            p.setBrush(QColor(210, 210, 220));
            p.drawRect(QRectF(4, 1.5, 7, 4.5));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(3.5, 8.5, 9, 6));
        }),
        drawn([](QPainter& p) { disk(p, QColor(170, 175, 185), QColor(40, 200, 60)); }),
        drawn([](QPainter& p) {  // CD-ROM
            p.setPen(QPen(QColor(90, 90, 110), 0.9));
            p.setBrush(QColor(215, 220, 235));
            p.drawEllipse(QPointF(8, 8), 6.8, 6.8);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8, 8), 1.8, 1.8);
        }),
        drawn([](QPainter& p) {  // network drive
            // The fixed disk picture with a short vertical line and a base line under it.
            disk(p, QColor(170, 175, 185), QColor(40, 200, 60));
            p.setPen(QPen(QColor(40, 40, 40), 1.2));
            p.drawLine(QPointF(8, 12), QPointF(8, 15));
            p.drawLine(QPointF(3, 15), QPointF(13, 15));
        }),
    };
    return images;
}

// Each call draws a new icon and nothing is cached, so callers should keep what they need.
QIcon toolGlyph(ToolGlyph glyph) {
    switch (glyph) {
    case ToolGlyph::OpenDrive:
        return drawn([](QPainter& p) { disk(p, QColor(120, 130, 150), QColor(40, 220, 60)); });
    case ToolGlyph::Save:
        return drawn([](QPainter& p) {
            p.setPen(QPen(QColor(30, 30, 60), 0.9));
            p.setBrush(QColor(60, 90, 170));
            p.drawRect(QRectF(1.5, 1.5, 13, 13));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(4, 1.5, 8, 5));
            p.setBrush(QColor(210, 210, 220));
            p.drawRect(QRectF(4, 9.5, 8, 5));
        });
    case ToolGlyph::Find: return drawn([](QPainter& p) { magnifier(p, 6.5, 6.5, 4.5); });
    case ToolGlyph::FindLost:
        return drawn([](QPainter& p) {
            magnifier(p, 6.5, 6.5, 4.5);
            // The 9-unit box from (2, 2) centres the mark on the lens centre (6.5, 6.5).
            questionMark(p, QRectF(2, 2, 9, 9), QColor(20, 40, 120));
        });
    case ToolGlyph::ParentDir:
        return drawn([](QPainter& p) {
            folder(p, kFolder, false);
            p.setPen(QPen(QColor(20, 100, 30), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawLine(QPointF(8, 12.5), QPointF(8, 7.5));
            p.drawPolyline(QPolygonF({{5.5, 9.5}, {8, 7}, {10.5, 9.5}}));
        });
    case ToolGlyph::ViewIcon:
        return drawn([](QPainter& p) {
            p.setPen(QPen(QColor(40, 40, 70), 0.8));
            p.setBrush(QColor(120, 160, 230));
            // A 2 by 2 grid of 5.5-unit squares at 1.5 and 9.0, which leaves a 2-unit gap.
            for (double x : {1.5, 9.0})
                for (double y : {1.5, 9.0}) p.drawRect(QRectF(x, y, 5.5, 5.5));
        });
    case ToolGlyph::ViewSmallIcon:
        return drawn([](QPainter& p) {
            p.setPen(QPen(QColor(40, 40, 70), 0.7));
            // Three rows by two columns; each small square has a short line to its right.
            for (double y : {2.0, 7.0, 12.0})
                for (double x : {1.0, 9.0}) {
                    p.setBrush(QColor(120, 160, 230));
                    p.drawRect(QRectF(x, y, 2.5, 2.5));
                    p.drawLine(QPointF(x + 3.5, y + 1.25), QPointF(x + 6.5, y + 1.25));
                }
        });
    case ToolGlyph::ViewList:
        return drawn([](QPainter& p) {
            p.setPen(QPen(QColor(40, 40, 70), 0.7));
            for (double y : {2.0, 7.0, 12.0}) {
                p.setBrush(QColor(120, 160, 230));
                p.drawRect(QRectF(1.5, y, 2.5, 2.5));
                p.drawLine(QPointF(5.5, y + 1.25), QPointF(14.5, y + 1.25));
            }
        });
    case ToolGlyph::ViewReport:
        return drawn([](QPainter& p) {
            p.setPen(QPen(QColor(40, 40, 70), 0.7));
            p.setBrush(QColor(200, 210, 230));
            // A header bar, then three rows split into two columns.
            p.drawRect(QRectF(1, 1.5, 14, 3));
            for (double y : {7.0, 10.0, 13.0}) {
                p.drawLine(QPointF(1.5, y), QPointF(7, y));
                p.drawLine(QPointF(9, y), QPointF(14.5, y));
            }
        });
    case ToolGlyph::Help:
        return drawn([](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 100, 200));
            p.drawEllipse(QPointF(8, 8), 7, 7);
            questionMark(p, QRectF(3, 2.5, 10, 11), Qt::white);
        });
    }
    // Reached only for a value outside the enum's named members, and the icon is then null.
    return {};
}

}  // namespace tarvik::ui
