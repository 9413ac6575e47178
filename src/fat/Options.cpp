/*
 * Reads, writes and applies TOptions through one table of settings. Each entry pairs a registry
 * value name and type with a getter and a setter on TOptions, so Load and Save walk the same list
 * in the same order. Load stops at the first value that is missing or of another type, except for
 * flags marked later and for strings. Save stops at the first write that fails. ApplyOptions
 * copies the disk-access switches, the cache switch, the deleted-name marker and the error mode
 * into the engine.
 */
#include "fat/Options.h"

#include "devices/ReadCache.h"
#include "diskio/DiskServices.h"
#include "platform/ErrorMode.h"
#include "ports/EngineContext.h"

#include <functional>
#include <vector>

namespace tarvik {

namespace {

using platform::RegHive;
using platform::RegValue;

// One registry value and the field it fills; the table's order is the order of reading
// and writing.
struct Setting {
    const char* name;
    RegValue::Type type;
    std::function<RegValue(const TOptions&)> get;
    std::function<void(TOptions&, const RegValue&)> set;
    // Added after keys were written without it: missing, it keeps its default silently.
    bool later = false;
};

// Stored as a Dword of 1 or 0. On reading, any nonzero value counts as true.
Setting flag(const char* name, bool TOptions::*field) {
    return {name, RegValue::Type::Dword,
            [field](const TOptions& o) { return RegValue{RegValue::Type::Dword, {}, o.*field ? 1u : 0u}; },
            [field](TOptions& o, const RegValue& v) { o.*field = v.dword != 0; }};
}

Setting text(const char* name, std::string TOptions::*field) {
    return {name, RegValue::Type::String,
            [field](const TOptions& o) { return RegValue{RegValue::Type::String, o.*field, 0}; },
            [field](TOptions& o, const RegValue& v) { o.*field = v.text; }};
}

// Each number goes through uint32_t both ways. A Size of -12 is stored as 4294967284 and reads
// back as -12 after the cast to int32_t.
template <class T>
Setting fontNumber(const char* name, T TFontSpec::*field) {
    return {name, RegValue::Type::Dword,
            [field](const TOptions& o) {
                return RegValue{RegValue::Type::Dword, {}, static_cast<std::uint32_t>(o.FileListFont.*field)};
            },
            [field](TOptions& o, const RegValue& v) { o.FileListFont.*field = static_cast<T>(v.dword); }};
}

// Marks a flag that Load may find missing without stopping, so its default stays.
Setting later(Setting setting) {
    setting.later = true;
    return setting;
}

// Built once, on the first call. Its order matters to Load: a bad value stops the reading there,
// and the settings after it keep their defaults.
const std::vector<Setting>& settings() {
    static const std::vector<Setting> table = {
        flag("UseINT13", &TOptions::UseINT13),
        flag("UseINT13EXT", &TOptions::UseINT13EXT),
        flag("UseINT25", &TOptions::UseINT25),
        flag("EnableWinErrorMsg", &TOptions::EnableWinErrorMsg),
        flag("EnableCache", &TOptions::EnableCache),
        {"FileListFontName", RegValue::Type::String,
         [](const TOptions& o) { return RegValue{RegValue::Type::String, o.FileListFont.Name, 0}; },
         [](TOptions& o, const RegValue& v) { o.FileListFont.Name = v.text; }},
        fontNumber("FileListFontSize", &TFontSpec::Size),
        fontNumber("FileListFontColor", &TFontSpec::Color),
        fontNumber("FileListFontHeight", &TFontSpec::Height),
        fontNumber("FileListFontPixelsPerInch", &TFontSpec::PixelsPerInch),
        {"LostDefaultSize", RegValue::Type::Dword,
         [](const TOptions& o) { return RegValue{RegValue::Type::Dword, {}, o.LostDefaultSize}; },
         [](TOptions& o, const RegValue& v) { o.LostDefaultSize = v.dword; }},
        text("DeletedCharAnsi", &TOptions::DeletedCharAnsi),
        text("DeletedCharMultibyte", &TOptions::DeletedCharMultibyte),
        flag("DeletedUseMultiByte", &TOptions::DeletedUseMultiByte),
        flag("FindLostFiles", &TOptions::FindLostFiles),
        later(flag("SearchDeletedFolders", &TOptions::SearchDeletedFolders)),
        later(flag("LostEstimateSizes", &TOptions::LostEstimateSizes)),
    };
    return table;
}

}  // namespace

void TOptions::Load(const EngineContext& engine, platform::Registry& registry) {
    if (!registry.keyExists(RegHive::CurrentUser, kOptionsKey)) return;
    for (const Setting& s : settings()) {
        const auto value = registry.readValue(RegHive::CurrentUser, kOptionsKey, s.name);
        // Checked before the type test below, so a missing later flag never reaches the error box.
        if (!value && s.later) continue;
        if (!value && s.type == RegValue::Type::String) {
            s.set(*this, RegValue{RegValue::Type::String, {}, 0});
            continue;
        }
        // A missing non-later Dword and a value of the wrong type end the same way. Every setting
        // before this one has already been set.
        if (!value || value->type != s.type) {
            engine.ShowMessageBox(MessageKind::Error, "Error",
                           std::string("Could not read from registry: Invalid data type for '") + s.name + "'");
            return;
        }
        s.set(*this, *value);
    }
}

void TOptions::Save(const EngineContext& engine, platform::Registry& registry) {
    const auto fail = [&engine, &registry](const std::string& what) {
        // The registry's own report wins; the caller's text is used only when that report is
        // empty.
        const std::string why = registry.lastProblem().empty() ? what : registry.lastProblem();
        engine.ShowMessageBox(MessageKind::Error, "Error", "Could not write to registry: " + why);
    };
    if (!registry.createKey(RegHive::CurrentUser, kOptionsKey)) {
        fail(std::string("Failed to create key ") + kOptionsKey);
        return;
    }
    for (const Setting& s : settings()) {
        const RegValue v = s.get(*this);
        // The type comes from the getter's value, which matches the table's type for every entry.
        const bool written = v.type == RegValue::Type::String
                                 ? registry.writeString(RegHive::CurrentUser, kOptionsKey, s.name, v.text)
                                 : registry.writeDword(RegHive::CurrentUser, kOptionsKey, s.name, v.dword);
        // Values written before this failure stay in the key.
        if (!written) {
            fail(std::string("Failed to set data for '") + s.name + "'");
            return;
        }
    }
}

void ApplyOptions(const TOptions& Options, EngineContext& Engine) {
    DiskServices& disks = DisksOf(Engine);
    disks.UseInt25 = Options.UseINT25;
    disks.UseInt13 = Options.UseINT13;
    disks.UseInt13Ext = Options.UseINT13EXT;
    ReadCacheOf(Engine)->SetEnabled(Options.EnableCache);
    // Only the chosen text reaches the engine; the other one stays unused until the switch flips.
    Engine.DeletedNameMarker = Options.DeletedUseMultiByte ? Options.DeletedCharMultibyte : Options.DeletedCharAnsi;
    // With Windows error messages off, critical-error failures are passed to the caller as
    // kSemFailCriticalErrors; with them on, the mode is 0.
    platform::SetErrorMode(Options.EnableWinErrorMsg ? 0 : platform::kSemFailCriticalErrors);
}

}  // namespace tarvik
