// The debug box: an always-on-top log window with one line per logged message, shown in
// debug mode. It receives the program's Log lines from any thread.
#pragma once

#include "ports/Log.h"

#include <QObject>
#include <QPointer>
#include <QString>

class QListWidget;
class QWidget;

namespace tarvik::ui {

enum TPositions { poTopLeft, poBottomLeft, poTopRight, poBottomRight };

class TDebugBox : public QObject, public LogSink {
    Q_OBJECT
public:
    explicit TDebugBox(QObject* parent = nullptr);
    ~TDebugBox() override;

    void setCaption(const QString& caption);
    void setPosition(TPositions position);
    void setVisible(bool visible);
    void setWidth(int width);
    void setHeight(int height);
    void setTimeStamp(bool on) { timeStamp_ = on; }

    QString caption() const { return caption_; }
    TPositions position() const { return position_; }
    bool visible() const { return visible_; }
    int width() const { return width_; }
    int height() const { return height_; }
    bool timeStamp() const { return timeStamp_; }

    // Appends a line (with the time before it when TimeStamp is on) and scrolls to it.
    void Add(const std::string& line) override;
    QListWidget* list() const { return list_; }
    QWidget* window() const { return window_; }

private:
    void place();
    void addOnWindowThread(const QString& line);

    QPointer<QWidget> window_;
    QListWidget* list_ = nullptr;
    QString caption_ = "Debug Box";
    TPositions position_ = poTopRight;
    bool visible_ = false;
    int width_ = 250;
    int height_ = 200;
    bool timeStamp_ = false;
};

}  // namespace tarvik::ui
