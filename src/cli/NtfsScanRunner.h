// The scan as the NTFS commands run it: the deleted files collected into a list, the
// volume's facts kept, progress drawn on a terminal.
#pragma once

#include "ntfs/Scan.h"

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tarvik::cli {

struct NtfsScanRun {
    ntfs::ScanResult result;
    ntfs::TNtfsGeometry geometry;
    std::map<ntfs::ScanFact, std::string> facts;
    std::vector<ntfs::FoundFile> files;
};

NtfsScanRun scanForDeletedFiles(platform::ByteSource& volume, const std::atomic<bool>& stop);

// The exit code of a scan that ended early (2, with its reason on standard error) or was
// interrupted (130); 0 when it ran to its end.
int reportScanEnd(const std::string& command, const std::string& path, const NtfsScanRun& run);
// Says on standard error which records the scan could not look at, true when there were any;
// and, as a note, what it read from a copy (a backup boot sector, $MFTMirr).
bool warnIncompleteScan(const std::string& command, const std::string& path, const NtfsScanRun& run);

}  // namespace tarvik::cli
