// The scan and recovery workers of the NTFS window. Each runs the engine on its own thread;
// every call that touches the window is handed to the window's thread while the worker
// waits, so the window never sees a half-made change. Found files arrive in batches.
#pragma once

#include <QString>

#include <cstdint>

namespace tarvik::ui {

class TMainForm;

// Starts a scan of the volume of driveText; clears Scanning when it ends, by every path.
void StartScanThread(TMainForm& form, const QString& driveText);

// Starts a recovery of the checked items from the volume of driveText with the geometry of
// the last scan; clears Recovering when it ends.
void StartRecoverThread(TMainForm& form, const QString& driveText, int checkedCount);

// The list's date columns: the locale's short date and long time, the time left out at
// exactly midnight; "" for a time without a calendar date.
QString ListDateText(std::uint64_t fileTime);

}  // namespace tarvik::ui
