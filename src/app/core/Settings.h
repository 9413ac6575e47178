// The product settings under HKEY_CURRENT_USER\Software\Tarvik\General, read once at start-up
// into process-wide values, the first-run rule that opens the help page once, and opening a
// URL or document with the desktop's default handler.
#pragma once

#include "platform/Registry.h"

#include <functional>
#include <string>

namespace tarvik {

inline constexpr const char* kProductName = "Tarvik";
inline constexpr const char* kSettingsKey = "Software\\Tarvik\\General";
inline constexpr const char* kDefaultVersion = "5.5.4";

struct ProductSettings {
    std::string HomePageURL;
    std::string ProductVersion;
    std::string HelpURL;
};

// The values every window reads; filled by LoadSettings.
ProductSettings& Settings();

// Reads a string value, creating the key when it does not exist. Found only when the key
// could be opened and the text is not empty; a value of another type reads as "".
bool ReadRegString(platform::Registry& registry, platform::RegHive root, const std::string& key,
                   const std::string& name, std::string& text);
// Writes a string value, creating the key; false when the key cannot be written.
bool WriteRegString(platform::Registry& registry, platform::RegHive root, const std::string& key,
                    const std::string& name, const std::string& text);

// The defaults of the settings that are left to the program: the local manual, its home
// page, and the support address.
std::string DefaultHelpURL();
std::string DefaultHomePageURL();
std::string DefaultSupport();

// Fills Settings() from the registry, writing every missing or empty value's default back.
void LoadSettings(platform::Registry& registry);

// Runs when the main window is shown: on the first run ("IfFirstRun" is "0" once trimmed)
// stores "1" and opens the help page. Returns true when it opened it.
bool ApplyFirstRunRule(platform::Registry& registry);

// Asks the desktop to open a URL, mailto: link or document; the result is not looked at.
void ShellOpen(const std::string& target);
// Who opens it: the desktop program puts Qt's handler here, tests a recorder.
void SetShellOpenHandler(std::function<void(const std::string&)> handler);

// The main window's caption: "Tarvik" and the version.
std::string MainCaption();

}  // namespace tarvik
