// The desktop program's command line: tarvik [DEBUG] [IMAGE...], with --help (-h) and
// --version, which print and end the program before any window exists. Arguments that look
// like options but are none are refused; after "--" every argument is an image.
#pragma once

#include <string>
#include <vector>

namespace tarvik {

struct StartArguments {
    enum class Action { Run, Help, Version, Refuse };
    Action action = Action::Run;
    bool debug = false;                // the first argument was "DEBUG": the log window shows
    std::vector<std::string> images;   // in the order given
    std::string refused;               // the option that is not one of the program's
};

// args without the program's name. The toolkit's own options must be gone already for an
// unknown option to be refused; help and version are found either way.
StartArguments ParseStartArguments(const std::vector<std::string>& args);

// What --help prints.
std::string StartHelpText();
// "tarvik: unknown option '--x'", then where to read the usage.
std::string RefusedOptionText(const std::string& option);

}  // namespace tarvik
