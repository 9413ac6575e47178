/*
 * Paints the welcome dialog's pictures with QPainter. welcomePicture makes a transparent square
 * pixmap, scales the painter so the 48-unit grid fills it, and calls one or two shape helpers for
 * each picture. The helpers draw in grid units and leave the pen and brush changed, so each one
 * sets its own before drawing. The order of the calls decides which shape lies on top.
 */
#include "ui/fat/WelcomePictures.h"

#include <QPainter>
#include <QPainterPath>

namespace tarvik::ui {

namespace {

// All pictures are drawn on a 48-unit grid and scaled to the size asked for.
constexpr double kGrid = 48.0;

// The outline colour shared by every shape; the arrow head's edge uses the rescue green made
// darker by darker(130).
const QColor kInk(45, 45, 60);
const QColor kRescue(30, 150, 60);

void magnifier(QPainter& p, QPointF centre, double radius) {
    // The handle starts on the lens's lower-right diagonal and is drawn before the lens, so the
    // filled lens hides its inner end. With radius 10 it runs from (7.2, 7.2) to (15.2, 15.2) away
    // from the centre.
    const QPointF handle = centre + QPointF(radius * 0.72, radius * 0.72);
    p.setPen(QPen(kInk, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(handle, handle + QPointF(radius * 0.8, radius * 0.8));
    p.setPen(QPen(kInk, 2.5));
    p.setBrush(QColor(205, 232, 255, 220));
    p.drawEllipse(centre, radius, radius);
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are in sixteenths of a degree, so the glint starts at 100 degrees and spans 60, on
    // the upper left of the lens.
    p.drawArc(QRectF(centre.x() - radius * 0.6, centre.y() - radius * 0.6, radius * 1.2, radius * 1.2), 100 * 16,
              60 * 16);
}

void trashCan(QPainter& p) {
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(QColor(175, 185, 200));
    p.drawPolygon(QPolygonF({{10, 16}, {34, 16}, {31.5, 45}, {12.5, 45}}));
    p.drawRoundedRect(QRectF(7, 11, 30, 5), 1.5, 1.5);
    p.drawRoundedRect(QRectF(17, 7, 10, 4), 1, 1);
    for (double x : {16.5, 22.0, 27.5}) p.drawLine(QPointF(x, 21), QPointF(x, 40));
}

// A green arrow out of the can: what was thrown away comes back.
void restoreArrow(QPainter& p) {
    // The wide white stroke goes under the green one, so the curve keeps a white edge where it
    // crosses the can's lines.
    QPainterPath path;
    path.moveTo(26, 30);
    path.cubicTo(30, 14, 36, 9, 42, 9);
    p.setPen(QPen(Qt::white, 8, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.setPen(QPen(kRescue, 4.5, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(kRescue.darker(130), 1));
    p.setBrush(kRescue);
    // The tip at x 47 stays one unit inside the 48-unit grid.
    p.drawPolygon(QPolygonF({{47, 9}, {38, 2.5}, {38, 15.5}}));
}

void page(QPainter& p, QRectF box) {
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(Qt::white);
    // The dog-ear is 30 percent of the width; for the 28-wide page that is 8.4 units, cut from the
    // top-right corner.
    const double fold = box.width() * 0.3;
    QPolygonF sheet({box.topLeft(), {box.right() - fold, box.top()}, {box.right(), box.top() + fold}, box.bottomRight(),
                     box.bottomLeft()});
    p.drawPolygon(sheet);
    p.drawPolyline(QPolygonF({{box.right() - fold, box.top()}, {box.right() - fold, box.top() + fold}, {box.right(), box.top() + fold}}));
    p.setPen(QPen(QColor(120, 140, 200), 1.6));
    // The text lines start 4 units under the fold and repeat every 4.5 units while they stay more
    // than 3 units above the bottom.
    for (double y = box.top() + fold + 4; y < box.bottom() - 3; y += 4.5)
        p.drawLine(QPointF(box.left() + 4, y), QPointF(box.right() - 4, y));
}

void hardDisk(QPainter& p, QRectF box) {
    p.setPen(QPen(kInk, 1.6));
    p.setBrush(QColor(170, 176, 188));
    p.drawRoundedRect(box, 3, 3);
    p.setBrush(QColor(120, 126, 138));
    p.drawRect(QRectF(box.left() + 4, box.top() + 4, box.width() * 0.55, 3));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 200, 60));
    p.drawEllipse(QPointF(box.right() - 6, box.bottom() - 5), 2.2, 2.2);
}

// A life ring: the dialog's picture of rescue.
void lifeRing(QPainter& p) {
    const QRectF outer(4, 4, 40, 40);
    for (int quarter = 0; quarter < 4; ++quarter) {
        p.setPen(Qt::NoPen);
        p.setBrush(quarter % 2 == 0 ? QColor(215, 40, 40) : QColor(250, 250, 250));
        // Each quarter spans 90 degrees starting at 45, so the quarters sit diagonally, with the
        // even ones red.
        p.drawPie(outer, (45 + quarter * 90) * 16, 90 * 16);
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 1.4));
    p.drawEllipse(outer);
    p.setBrush(QColor(60, 120, 200));
    p.drawEllipse(QPointF(24, 24), 10, 10);
    p.setPen(QPen(QColor(235, 225, 200), 1.4, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(24, 24), 15, 15);
}

}  // namespace

QPixmap welcomePicture(WelcomePicture picture, int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // With a side of 96 the scale is 2, so grid point (24, 24) lands on pixel (48, 48).
    p.scale(side / kGrid, side / kGrid);
    switch (picture) {
    case WelcomePicture::Undelete:
        trashCan(p);
        restoreArrow(p);
        break;
    case WelcomePicture::FindLostData:
        page(p, QRectF(6, 3, 28, 36));
        magnifier(p, QPointF(27, 27), 10);
        break;
    case WelcomePicture::FindLostDrive:
        hardDisk(p, QRectF(2, 12, 38, 22));
        magnifier(p, QPointF(30, 26), 10);
        break;
    case WelcomePicture::Rescue:
        lifeRing(p);
        break;
    }
    return pixmap;
}

}  // namespace tarvik::ui
