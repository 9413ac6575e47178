// The pictures of the welcome dialog, drawn by the program: one for each of its three tasks
// (recover deleted files, find lost data, find a lost drive) and the dialog's own picture.
#pragma once

#include <QPixmap>

namespace tarvik::ui {

enum class WelcomePicture { Undelete, FindLostData, FindLostDrive, Rescue };

// The picture as a square of the given side in pixels.
QPixmap welcomePicture(WelcomePicture picture, int side);

}  // namespace tarvik::ui
