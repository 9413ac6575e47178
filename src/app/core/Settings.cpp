#include "app/core/Settings.h"

#include "platform/Desktop.h"

#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace tarvik {

using platform::RegHive;

ProductSettings& Settings() {
    static ProductSettings settings{DefaultHomePageURL(), kDefaultVersion, DefaultHelpURL()};
    return settings;
}

bool ReadRegString(platform::Registry& registry, RegHive root, const std::string& key, const std::string& name,
                   std::string& text) {
    text.clear();
    if (!registry.createKey(root, key)) return false;
    const auto value = registry.readValue(root, key, name);
    if (value && value->type == platform::RegValue::Type::String) text = value->text;
    return !text.empty();
}

bool WriteRegString(platform::Registry& registry, RegHive root, const std::string& key, const std::string& name,
                    const std::string& text) {
    return registry.writeString(root, key, name, text);
}

namespace {

std::filesystem::path executableFolder() {
    std::error_code ec;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::path() : exe.parent_path();
}

// The manual ships next to the program: share/doc/tarvik/manual in the build folder or
// below the installation prefix.
std::string manualPage(const char* page) {
    const auto folder = executableFolder();
    for (const auto& base : {folder / "share", folder.parent_path() / "share", std::filesystem::path("/usr/share")}) {
        const auto file = base / "doc" / "tarvik" / "manual" / page;
        std::error_code ec;
        if (std::filesystem::exists(file, ec)) return "file://" + file.string();
    }
    return std::string("file:///usr/share/doc/tarvik/manual/") + page;
}

std::function<void(const std::string&)>& shellOpenHandler() {
    static std::function<void(const std::string&)> handler = [](const std::string& target) {
        platform::openWithDesktop(target);
    };
    return handler;
}

std::string trimmed(const std::string& text) {
    auto blank = [](unsigned char c) { return c <= ' ' || c == 0x7F; };
    std::size_t b = 0, e = text.size();
    while (b < e && blank(static_cast<unsigned char>(text[b]))) ++b;
    while (e > b && blank(static_cast<unsigned char>(text[e - 1]))) --e;
    return text.substr(b, e - b);
}

}  // namespace

std::string DefaultHelpURL() { return manualPage("index.html"); }
std::string DefaultHomePageURL() { return manualPage("home.html"); }
std::string DefaultSupport() { return "mailto:support@tarvik.example"; }

void LoadSettings(platform::Registry& registry) {
    auto load = [&](const char* name, const std::string& fallback) {
        std::string text;
        if (ReadRegString(registry, RegHive::CurrentUser, kSettingsKey, name, text)) return text;
        WriteRegString(registry, RegHive::CurrentUser, kSettingsKey, name, fallback);
        return fallback;
    };
    ProductSettings& s = Settings();
    s.HomePageURL = load("Home page", DefaultHomePageURL());
    s.ProductVersion = load("Version", kDefaultVersion);
    s.HelpURL = load("Help", DefaultHelpURL());
    load("ShutDown", "0");
    load("SavePath", "D:\\Tarvik");
    load("Support", DefaultSupport());
    load("IfFirstRun", "0");
}

bool ApplyFirstRunRule(platform::Registry& registry) {
    std::string text;
    ReadRegString(registry, RegHive::CurrentUser, kSettingsKey, "IfFirstRun", text);
    if (trimmed(text) != "0") return false;
    WriteRegString(registry, RegHive::CurrentUser, kSettingsKey, "IfFirstRun", "1");
    ShellOpen(Settings().HelpURL);
    return true;
}

void ShellOpen(const std::string& target) {
    if (shellOpenHandler()) shellOpenHandler()(target);
}

void SetShellOpenHandler(std::function<void(const std::string&)> handler) { shellOpenHandler() = std::move(handler); }

std::string MainCaption() { return std::string(kProductName) + " " + Settings().ProductVersion; }

}  // namespace tarvik
