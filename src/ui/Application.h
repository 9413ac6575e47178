// Start-up of the desktop program: settings, the windows, the message loop.
#pragma once

namespace tarvik::ui {

// tarvik [DEBUG] [IMAGE...]: a first argument "DEBUG" shows the debug box; the other
// arguments are disk or volume images attached to the drive map. --help (-h) and --version
// print and return 0 without a window; an unknown option is refused with 2.
int RunApplication(int argc, char** argv);

}  // namespace tarvik::ui
