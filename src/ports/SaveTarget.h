// The save port: what the save command asks before it copies the selected files and
// folders (the target folder and the FAT copy to follow), the progress display it reports
// to, and the browser that stays disabled meanwhile. The questions on the way (replace a
// file, merge into a folder) and the messages go through UserDialogs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {

class Progress;

struct SaveTarget {
    std::string Folder;       // an existing folder on another disk; "/" is appended when missing
    std::uint8_t FatMode = 0; // index into the choices (FatModeChoices): 0 consecutive, k FAT copy k, then free clusters only
};

class SaveTargetDialog {
public:
    virtual ~SaveTargetDialog() = default;

    // Asks for the target folder and the FAT mode. Choices holds "no FAT (consecutive)",
    // "FAT 1", ..., "free clusters only"; Preset is the index chosen at first. Nothing when the user cancels.
    virtual std::optional<SaveTarget> ChooseTarget(const std::vector<std::string>& Choices,
                                                   std::uint8_t Preset) = 0;
    // The progress display of the run; null: the save runs without one.
    virtual Progress* SaveProgress() = 0;
    // The browser is disabled from the first byte to the end of the run.
    virtual void SetBrowserEnabled(bool /*Enabled*/) {}
};

}  // namespace tarvik
