#include "cli/LostSearchRun.h"

#include "cli/Interrupt.h"
#include "cli/RangeOption.h"
#include "cli/TerminalProgress.h"

#include "devices/Device.h"
#include "devices/ReadAheadScope.h"

#include <algorithm>
#include <iostream>
#include <optional>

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
    interruptFlag();
    std::optional<ReadAheadScope> readAhead(std::in_place, drive.Device, ReadAheadScope::CacheForSearch{});
    CancellableProgress progress;
    const LostSearchReport r = drive.SearchLostData(settings, progress);
    progress.finish();
    readAhead.reset();
    std::cerr << "tarvik-cli " << command << ": lost-data search of clusters " << r.First << " to " << r.Last << ": "
              << r.Folders << " lost folder(s), " << r.Files << " lost file(s)";
    if (settings.EstimateSizes) std::cerr << ", " << r.SizesEstimated << " size(s) taken from the files' contents";
    std::cerr << (r.Cancelled ? "; interrupted" : r.ReadAborted ? "; ended by the read error" : "") << "\n";
    if (r.PastDeviceEnd) {
        std::cerr << "tarvik-cli " << command << ": " << from.source << ": clusters " << r.Last + 1 << " to "
                  << std::min<std::uint64_t>(range.last, drive.Layout.MaxCluster())
                  << " lie past the end of the source: the image is cut short, the search ended there\n";
    }
    // Abort and a cut image both leave part of the range unsearched: the command fails.
    if (r.ReadAborted || r.PastDeviceEnd) source.searchReadFailed = true;
    if (r.Cancelled || interruptFlag().load()) {
        source.openFailure = exitInterrupted;
        return false;
    }
    return true;
}

}  // namespace tarvik::cli
