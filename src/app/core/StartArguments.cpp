#include "app/core/StartArguments.h"

namespace tarvik {

StartArguments ParseStartArguments(const std::vector<std::string>& args) {
    StartArguments parsed;
    bool optionsEnd = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnd) {
            if (arg == "--help" || arg == "-h") {
                parsed.action = StartArguments::Action::Help;
                return parsed;
            }
            if (arg == "--version") {
                parsed.action = StartArguments::Action::Version;
                return parsed;
            }
            if (arg == "--") {
                optionsEnd = true;
                continue;
            }
            if (i == 0 && arg == "DEBUG") {
                parsed.debug = true;
                continue;
            }
            // "-" alone is no option; an image whose name begins with "-" follows "--".
            if (arg.size() > 1 && arg[0] == '-') {
                if (parsed.refused.empty()) parsed.refused = arg;
                continue;
            }
        }
        parsed.images.push_back(arg);
    }
    if (!parsed.refused.empty()) parsed.action = StartArguments::Action::Refuse;
    return parsed;
}

std::string StartHelpText() {
    return "Usage: tarvik [DEBUG] [IMAGE...]\n"
           "Recovers deleted files from NTFS and FAT disks and disk images. Opens the NTFS recovery\n"
           "window; its FAT/FAT32 button opens the FAT browser. Disks and images are only read.\n"
           "\n"
           "  DEBUG        as the first argument: show the log window\n"
           "  IMAGE        a disk or volume image to attach as a drive (an image that holds a\n"
           "               partition table is a disk, any other image one volume)\n"
           "  -h, --help   print this help and exit\n"
           "  --version    print the version and exit\n"
           "  --           the arguments after it are images, even when they begin with '-'\n"
           "\n"
           "The options of Qt (-platform, -style, ...) are taken as well. The command-line tool\n"
           "is tarvik-cli; tarvik-cli help lists its commands.\n";
}

std::string RefusedOptionText(const std::string& option) {
    return "tarvik: unknown option '" + option + "'\nTry 'tarvik --help' for more information.\n";
}

}  // namespace tarvik
