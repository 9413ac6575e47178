#include "ui/Application.h"

#include <QApplication>

namespace tarvik::ui {

int RunApplication(int argc, char** argv) {
    QApplication app(argc, argv);
    return 0;
}

}  // namespace tarvik::ui
