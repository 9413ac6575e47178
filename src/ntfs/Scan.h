// The scan for deleted files: reads the boot sector and the MFT's first record, reports the
// volume's facts, then walks every record of the MFT from record 16 on and hands the
// deleted files it finds to a sink in batches. The same scan feeds the NTFS window's worker
// thread and tarvik-cli.
#pragma once

#include "ntfs/BootSector.h"
#include "ntfs/DeletedFile.h"
#include "ntfs/FolderTable.h"
#include "platform/ByteSource.h"
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::ntfs {

enum class ScanFact { DriveName, DriveSerial, DriveSize, DriveMFTLocation, DriveMFTSize, DriveMFTRecordsCount };

// Implemented by the window (each call handed to its thread, the scan waiting), the command
// line and the tests. Calls come in this order: SetFact..., LoopStarting, then Visited and
// Found as batches fill, and Finished last, on every path.
class ScanSink {
public:
    virtual ~ScanSink() = default;
    // The facts box: the complete label text, such as "Files : 1024".
    virtual void SetFact(ScanFact which, const std::string& text) = 0;
    // The record loop starts: clear the list; the walk visits records 16 .. recordCount - 1.
    virtual void LoopStarting(std::uint64_t recordCount) = 0;
    // The folders met so far, filled as the walk goes (complete at Finished), for a sink that
    // gives its files their paths as soon as they are known. Called after LoopStarting.
    virtual void WatchFolders(const FolderTable& /*folders*/) {}
    // Records visited so far in the loop (called per batch, not per record).
    virtual void Visited(std::uint64_t recordsDone) = 0;
    // Found files in MFT order, each followed by the rows of its named streams, to be
    // appended to the list.
    virtual void Found(std::vector<FoundFile> batch) = 0;
    // The scan has ended; loopRan is false when it ended before the record loop.
    virtual void Finished(bool loopRan) = 0;
};

struct ScanResult {
    bool loopRan = false;
    bool stopped = false;
    std::string error;            // why the scan ended before its loop ("" otherwise)
    std::uint64_t foundCount = 0;  // rows: the files and their named streams
    // Records the loop could not look at: those the MFT names past the end of the source (a
    // truncated image) and those whose reads failed. Deleted files among them are not listed.
    std::uint64_t recordsPastEnd = 0;
    std::uint64_t recordsUnread = 0;
    // What is wrong with the MFT's own runs (one leaves the volume, or they cover fewer records
    // than its size says) and the records not read for it; "" when nothing.
    std::string mftDamage;
    // What was read from a copy because the original is damaged: the boot sector's backup,
    // the MFT's first record from $MFTMirr; "" when nothing.
    std::string readFromCopies;
    // The folders met on the way, live and deleted: the paths of the found files' folders.
    FolderTable folders;
};

inline constexpr std::uint64_t kFirstUserRecord = 16;  // records 0-15 are the volume's own
inline constexpr std::size_t kBatchFiles = 500;
inline constexpr std::uint32_t kBatchMs = 50;

// Scans a volume opened read-only. The stop flag is polled before each record; the
// geometry is stored as soon as the boot sector is read, for the recovery.
ScanResult RunScan(platform::ByteSource& volume, ScanSink& sink, const std::atomic<bool>& stop,
                   TNtfsGeometry* geometryOut, const platform::Clock& clock = platform::steadyClock());

// The fact texts, one place for the window, the command line and the tests.
std::string DriveSizeText(std::uint64_t volumeBytes);
std::string MftPlaceText(std::uint64_t mftOffset);
std::string MftSizeText(std::uint64_t mftBytes);
std::string MftRecordsText(std::uint64_t recordCount);
// "" when the loop looked at every record; else what it missed and why.
std::string IncompleteScanText(const ScanResult& result);

}  // namespace tarvik::ntfs
