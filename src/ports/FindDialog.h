// The find port: the dialog of the browser's find command. It asks for a name mask, then
// stays open while the drive walks its folders: it shows the path being scanned, collects
// the hits and carries the Cancel flag. It does no searching itself (TFATdrive::Find).
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class TItem;  // devices/CustomItems.h

// One match of the walk.
struct FindHit {
    std::string Name;      // the display name, as the list shows it
    std::string Path;      // GetPath(nullptr): the folder the item is in (a folder: itself)
    const TItem* Item = nullptr;  // the matched item in its own folder; valid during AddHit only
    bool Deleted = false;  // matched below the Deleted folder
};

class FindDialog {
public:
    virtual ~FindDialog() = default;

    // Runs the dialog up to the start of the search: true when the user started it (Mask is
    // then set and the dialog stays shown), false when cancelled (the dialog is hidden).
    virtual bool Execute() = 0;
    // The normalised mask of the last start (NormaliseFindMask).
    virtual std::string Mask() const = 0;
    // The path being scanned, already shortened.
    virtual void SetScanning(const std::string& Path) = 0;
    // A match: the dialog lists Hit.Name and counts it.
    virtual void AddHit(const FindHit& Hit) = 0;
    // Cancel was pressed since Execute; the walk stops at its next item.
    virtual bool Cancelled() const = 0;
    // The walk ended (also after a cancel).
    virtual void Hide() = 0;
};

// The mask the user typed as the search uses it: "" searches "*", a text without "."
// searches "*text*" (so NOTE finds every name that holds NOTE), anything else as typed.
std::string NormaliseFindMask(std::string_view Text);

}  // namespace tarvik
