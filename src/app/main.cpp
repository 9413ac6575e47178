// The desktop program's entry: tarvik [DEBUG] [IMAGE...]
#include "ui/Application.h"

int main(int argc, char** argv) { return tarvik::ui::RunApplication(argc, argv); }
