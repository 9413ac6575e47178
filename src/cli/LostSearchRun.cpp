#include "cli/LostSearchRun.h"

#include "cli/Interrupt.h"
#include "cli/RangeOption.h"
#include "cli/TerminalProgress.h"

#include "devices/Device.h"

#include <iostream>

namespace tarvik::cli {

bool RunLostSearch(const std::string& command, const FatSourceOptions& from, FatSource& source) {
    TFATdrive& drive = *source.drive;
    const std::uint32_t last = drive.Layout.ClusterCount + 1;
    NumberRange range{2, last};
    std::string error;
    if (!from.lost.clusters.empty() &&
        !ParseRangeOption("--clusters", from.lost.clusters, 2, last, "clusters", range, &error)) {
        std::cerr << "tarvik-cli " << command << ": " << from.source << ": " << error << "\n";
        source.openFailure = exitBadSource;
        return false;
    }
    LostSearchSettings settings;
    settings.First = range.first;
    settings.Last = range.last;
    settings.FindLostFiles = !from.lost.noFiles;
    settings.EstimateSizes = from.lost.estimateSizes;
    // The search reads the volume from end to end: the read-ahead cache serves it in whole
    // lines, as the desktop program's does where it measured the device.
    if (TDevice* device = drive.Device; device && device->BytesPerSector > 0) {
        if (device->ReadAhead == 0) device->ReadAhead = kCacheLineBytes / device->BytesPerSector;
        if (device->Cache) device->Cache->SetEnabled(true);
    }
    interruptFlag();
    CancellableProgress progress;
    source.lostReport = drive.SearchLostData(settings, progress);
    progress.finish();
    source.lostSearched = true;
    const LostSearchReport& r = source.lostReport;
    std::cerr << "tarvik-cli " << command << ": lost-data search of clusters " << r.First << " to " << r.Last << ": "
              << r.Folders << " lost folder(s), " << r.Files << " lost file(s)";
    if (settings.EstimateSizes) std::cerr << ", " << r.SizesEstimated << " size(s) taken from the files' contents";
    std::cerr << (r.Cancelled ? "; interrupted" : "") << "\n";
    if (r.Cancelled || interruptFlag().load()) {
        source.openFailure = exitInterrupted;
        return false;
    }
    return true;
}

}  // namespace tarvik::cli
