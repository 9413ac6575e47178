#include "ui/TDebugBox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QListWidget>
#include <QLocale>
#include <QScreen>
#include <QThread>
#include <QTime>
#include <QVBoxLayout>

namespace tarvik::ui {

TDebugBox::TDebugBox(QObject* parent) : QObject(parent) {
    window_ = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
    window_->setObjectName("DebugBoxWindow");
    window_->setWindowTitle(caption_);
    auto* layout = new QVBoxLayout(window_);
    layout->setContentsMargins(0, 0, 0, 0);
    list_ = new QListWidget(window_);
    list_->setObjectName("DebugBoxList");
    list_->setUniformItemSizes(true);
    QFont small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
    small.setPointSize(7);
    list_->setFont(small);
    layout->addWidget(list_);
    window_->resize(width_, height_);
}

TDebugBox::~TDebugBox() { delete window_; }

void TDebugBox::setCaption(const QString& caption) {
    caption_ = caption;
    window_->setWindowTitle(caption);
}

void TDebugBox::setPosition(TPositions position) {
    position_ = position;
    place();
}

void TDebugBox::setVisible(bool visible) {
    visible_ = visible;
    window_->hide();
    if (visible) {
        window_->resize(width_, height_);
        place();
        window_->show();
    }
}

void TDebugBox::setWidth(int width) {
    width_ = width;
    window_->resize(width_, height_);
    place();
}

void TDebugBox::setHeight(int height) {
    height_ = height;
    window_->resize(width_, height_);
    place();
}

void TDebugBox::place() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const int right = area.width() - window_->width();
    const int bottom = area.height() - window_->height();
    switch (position_) {
        case poTopLeft: window_->move(0, 0); break;
        case poBottomLeft: window_->move(0, bottom); break;
        case poTopRight: window_->move(right, 0); break;
        case poBottomRight: window_->move(right, bottom); break;
    }
}

void TDebugBox::Add(const std::string& line) {
    QString text = QString::fromStdString(line);
    if (timeStamp_) text = QLocale().toString(QTime::currentTime(), QLocale::LongFormat) + " - " + text;
    if (QThread::currentThread() == thread())
        addOnWindowThread(text);
    else
        QMetaObject::invokeMethod(this, [this, text] { addOnWindowThread(text); }, Qt::QueuedConnection);
}

void TDebugBox::addOnWindowThread(const QString& line) {
    list_->addItem(line);
    list_->setCurrentRow(list_->count() - 1);
}

}  // namespace tarvik::ui
