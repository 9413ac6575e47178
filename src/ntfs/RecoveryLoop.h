// The recovery of the checked items of the list: for each one, in list order, the record at
// the position in its caption is rebuilt into the save folder, under the file's own name
// (made safe) or as "File_" and the item's index; a named stream's row under the name the
// scan gave it (StreamFileNames.h) or as "File_" and its own index. Failures do not end
// the loop; the summary at the end says how many files were written and which failed, and why.
#pragma once

#include "ntfs/BootSector.h"
#include "ntfs/DataStreams.h"
#include "platform/ByteSource.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::ntfs {

struct RecoveryItem {
    bool checked = false;
    std::string caption;  // "0x" and the record's position, as shown
    std::string name;     // the file name column
    // The record's byte position as the scan found it; an item made from text alone (a typed
    // list) has none, and its caption is read instead.
    std::optional<std::uint64_t> position;
    // The file's folders below the save folder, as names from disk (made safe when written).
    std::vector<std::string> folders = {};
    // Set on the row of a named stream: that stream is written, under its own saved name,
    // beside the file.
    std::optional<StreamRef> stream = std::nullopt;
};

// One checked item that was written, kept back or failed.
struct RecoveryOutcome {
    std::size_t index = 0;
    std::string name;
    std::string caption;
    std::string reason;
    std::string path;  // the output path it was (or would have been) written to
};

struct RecoverySummary {
    std::size_t written = 0;
    std::vector<RecoveryOutcome> writtenItems;  // reason empty
    std::vector<RecoveryOutcome> skipped;       // a file the user has was kept
    std::vector<RecoveryOutcome> failures;
    bool stopped = false;
    std::string refused;  // why nothing was written: the save folder lies on the examined disk
};

// Implemented by the window (each call handed to its thread, the recovery waiting) and by
// the command line. Items are read when the loop reaches them, so changes made meanwhile
// count for the items not yet reached.
class RecoveryHost {
public:
    virtual ~RecoveryHost() = default;
    virtual std::size_t ItemCount() = 0;
    // nullopt when the item no longer exists (a new scan cleared the list): the loop ends.
    virtual std::optional<RecoveryItem> Item(std::size_t index) = 0;
    // True: save under the file's own name ("Overwrite"); false: as "File_" and the index.
    virtual bool UseOwnNames() = 0;
    virtual std::string SaveFolder() = 0;
    // Whether an existing file at path may be replaced; the window's "Overwrite" does.
    virtual bool MayReplace(const std::string& /*path*/) { return true; }
    // True: the files get the modification and access times their records hold.
    virtual bool KeepTimes() { return true; }
    // True: each file goes into its item's folders below the save folder, made as needed.
    virtual bool KeepFolders() { return false; }
    // One checked item done, written or not.
    virtual void Step() = 0;
    virtual void Summary(const RecoverySummary& summary) = 0;
};

// Runs the loop over the items present at its start; the stop flag is polled before each.
// A save folder on the disk being examined is refused before any item is written.
RecoverySummary RunRecovery(platform::ByteSource& volume, const TNtfsGeometry& geometry, RecoveryHost& host,
                            const std::atomic<bool>& stop);

// The output path of item `index` in `folder`.
std::string RecoveryOutputPath(const std::string& folder, const std::string& name, std::size_t index,
                               bool useOwnName);

// Makes the folders, each name made safe, one inside the other below `folder`; the deepest
// one's path, or nullopt with the reason in *error (a file or link in the way).
std::optional<std::string> MakeFoldersBelow(const std::string& folder, const std::vector<std::string>& names,
                                            std::string* error);

}  // namespace tarvik::ntfs
