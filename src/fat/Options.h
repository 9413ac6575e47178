// TOptions: the settings of the FAT browser, kept in the registry under the current user
// (key kOptionsKey, values in the order of the table in Options.cpp), and ApplyOptions, which
// puts the disk-access ones into effect. The font is described here and applied by the GUI.
#pragma once

#include "platform/Registry.h"

#include <cstdint>
#include <string>

namespace tarvik {

class EngineContext;


inline constexpr const char* kOptionsKey = "\\SOFTWARE\\Morvane\\Kestrune\\1.8beta3";

// The font of the browser's tree and list; empty name and zeros mean the toolkit's default.
struct TFontSpec {
    std::string Name;
    std::int32_t Size = 0;        // points
    std::uint32_t Color = 0;
    std::int32_t Height = 0;      // read after Size, so it decides where both are set
    std::int32_t PixelsPerInch = 0;
};

class TOptions {
public:
    bool UseINT13 = true;
    bool UseINT13EXT = true;
    bool UseINT25 = true;
    bool EnableWinErrorMsg = true;
    bool EnableCache = true;
    TFontSpec FileListFont;
    // The size of a lost file found without a directory entry: a 1.44 MB floppy.
    std::uint32_t LostDefaultSize = 1474560;
    std::string DeletedCharAnsi = "_";
    std::string DeletedCharMultibyte = "__";
    bool DeletedUseMultiByte = false;
    bool FindLostFiles = true;
    // A deleted folder whose first cluster is full is followed into the free clusters that
    // fit it (TFATdrive::SearchFolderContinuation). Stored after the others; a key without it
    // keeps the default.
    bool SearchDeletedFolders = true;
    // Lost files of the formats that say where they end get that size rather than
    // LostDefaultSize (LostSizes.h). Off, as the search was first made.
    bool LostEstimateSizes = false;
    // Lines up to this level reach the log; neither stored nor shown.
    int LogLevel = 3;

    // Reads the key. Without it every default stays, silently. A value that is missing or of
    // another type stops the reading with the box "Could not read from registry: ...": what
    // was read stays, the rest keep their defaults. A missing string reads as empty text.
    void Load(const EngineContext& engine, platform::Registry& registry = platform::systemRegistry());
    // Writes every value, creating the key; an error stops with "Could not write to registry: ...".
    void Save(const EngineContext& engine, platform::Registry& registry = platform::systemRegistry());
};

// The engine's part of putting the options into effect: the 9x access switches of Engine's
// disk services, the error mode, and in the engine context the read-ahead cache's switch and the
// text of a deleted name's marker. The GUI applies the font.
void ApplyOptions(const TOptions& Options, EngineContext& Engine);

}  // namespace tarvik
