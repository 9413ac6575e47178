// Opening a FAT drive of a source, and finding items by path.
#include "cli/FatSource.h"

#include "cli/LostDriveRun.h"
#include "cli/LostSearchRun.h"
#include "cli/SourceCheck.h"

#include "devices/ImageDevices.h"
#include "fat/DisplayName.h"
#include "ports/EngineContext.h"

#include <iostream>
#include <algorithm>
#include <cctype>

namespace tarvik::cli {

// Every message except Information counts as a problem. Line breaks become spaces, so each message
// takes exactly one stderr line.
void StderrMessages::ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) {
    if (kind != MessageKind::Information) ++problems;
    std::string oneLine = text;
    for (char& c : oneLine)
        if (c == '\n' || c == '\r') c = ' ';
    std::cerr << "tarvik-cli: " << source << ": " << caption << ": " << oneLine << "\n";
}

// The same text asked again counts once: three identical questions in a row add 1, while two
// different texts add 2. With no inner handler, the answer is Abort.
ReadErrorAnswer ReadFailureCounter::Ask(const std::string& caption, const std::string& text) {
    // A retry asks the same question again: one failure, not several.
    if (text != last_) ++failures;
    last_ = text;
    return inner_ ? inner_->Ask(caption, text) : ReadErrorAnswer::Abort;
}

// With no inner handler, the warning goes to the engine log at level 1.
void ReadFailureCounter::Warn(const std::string& caption, const std::string& text) {
    if (inner_)
        inner_->Warn(caption, text);
    else
        engine_.Log(caption + ": " + text, 1);
}

// The steps run in a fixed order: probe the layout, refuse a foreign file system unless searching,
// add the device, detect drives, optionally search, then pick and check the drive by index. Only a
// successful exFAT pick sets out.exfat, and only a successful FAT pick returns with out.drive set.
bool OpenFatSource(const std::string& source, int driveIndex, std::optional<int> fatMode, FatSource& out,
                   std::string* error, const FindDrivesOption& findDrives) {
    // Which file system is there, before a FAT reading of another one lists nonsense; a
    // search for lost drives looks past what the source shows now.
    const auto layout = platform::readSourceLayout(source, error);
    if (!layout) return false;
    if (const auto refusal = RefusalForFatCommand(*layout); refusal && !findDrives.enabled) {
        *error = source + ": " + *refusal;
        return false;
    }
    TDevice* device = AddImageDevice(out.devices, source, error);
    if (!device) return false;
    out.drives.DetectDrives(*device);
    if (findDrives.enabled) {
        const auto found = RunLostDriveSearch(*device, out.drives, source, findDrives.sectors, error);
        // The comma expression puts the source in front of the search's error and then returns
        // false.
        if (!found) return *error = source + ": " + *error, false;
        // Recorded even on success, so OpenCommandSource can turn it into a failure count.
        out.searchReadFailed = found->End == TLostDriveSearchEnd::ReadFailed;
        if (found->End == TLostDriveSearchEnd::Cancelled) {
            out.openFailure = exitInterrupted;
            *error = source + ": interrupted";
            return false;
        }
    }
    if (out.drives.Count() == 0) {
        *error = source + ": " + (findDrives.enabled ? std::string("no FAT drive found, nor a lost one")
                                  : layout->partitioned ? PartitionsWithoutFat(*layout)
                                                        : std::string("no FAT drive found"));
        return false;
    }
    // Both negative and too-large indexes are refused, and the message gives the drive count.
    if (driveIndex < 0 || driveIndex >= out.drives.Count()) {
        *error = source + ": there is no drive " + std::to_string(driveIndex) + " (the source has " +
                 std::to_string(out.drives.Count()) + ", numbered from 0)";
        return false;
    }
    if (auto* exfat = ExfatDriveOf(out.drives.Items(driveIndex))) {
        if (!exfat->Readable()) {
            *error = source + ": drive " + std::to_string(driveIndex) + " cannot be opened as an exFAT volume: " +
                     exfat->OpenFailure();
            return false;
        }
        // exFAT takes only 0, 1, or the free-clusters word; any other number names the volume's
        // single FAT.
        if (fatMode && *fatMode != 0 && *fatMode != 1 && *fatMode != kFatModeFreeWord) {
            *error = source + ": --fat-mode " + std::to_string(*fatMode) +
                     ": an exFAT volume has one FAT (0 reads clusters consecutively)";
            return false;
        }
        out.exfat = exfat;
        return true;
    }
    out.drive = FatDriveOf(out.drives.Items(driveIndex));
    // A drive that opens but has 0 clusters is refused too, the same as one that cannot be read.
    if (!out.drive || !out.drive->Readable() || out.drive->Layout.ClusterCount == 0) {
        // A partition typed FAT may hold another file system: name it when the probe knows it.
        std::string found;
        // A probed volume matches when its start byte equals StartSector times BytesPerSector; for
        // example, sector 2048 at 512 bytes is byte 1048576.
        for (const auto& volume : layout->volumes)
            if (out.drive && volume.startByte == std::uint64_t(out.drive->StartSector) * device->BytesPerSector &&
                !volume.info.fileSystem.empty() && !IsFatFileSystem(volume.info.fileSystem))
                found = " (it holds " + volume.info.fileSystem + ")";
        *error = source + ": drive " + std::to_string(driveIndex) + " cannot be opened as a FAT volume" + found;
        return false;
    }
    // Free clusters only is a way to read deleted files; folders keep following the FAT.
    if (fatMode && *fatMode != kFatModeFreeWord) {
        // Valid copies run from 0 to NumberOfFats, so a volume with two FATs accepts 0, 1 and 2.
        if (*fatMode < 0 || *fatMode > out.drive->Layout.NumberOfFats) {
            *error = source + ": --fat-mode " + std::to_string(*fatMode) + ": the volume has " +
                     std::to_string(out.drive->Layout.NumberOfFats) + " FAT copies (0 reads clusters consecutively)";
            return false;
        }
        out.drive->FatMode = TFatMode::Copy(static_cast<std::uint8_t>(*fatMode));
    }
    return true;
}

std::optional<TFatMode> FatSourceOptions::FatModeGiven() const {
    if (fatMode == kFatModeNotGiven) return std::nullopt;
    if (fatMode == kFatModeFreeWord) return TFatMode::FreeClusters();
    // OpenFatSource refused a number beyond the volume's FAT copies.
    return TFatMode::Copy(static_cast<std::uint8_t>(fatMode));
}

bool OpenCommandSource(const std::string& command, const FatSourceOptions& from, FatSource& out,
                       ReadFailureCounter& readFailures) {
    std::string error;
    // The sentinel kFatModeNotGiven becomes nullopt, so OpenFatSource leaves the drive's FAT mode
    // unchanged.
    const std::optional<int> mode = from.fatMode != kFatModeNotGiven ? std::optional<int>(from.fatMode) : std::nullopt;
    if (!OpenFatSource(from.source, from.drive, mode, out, &error, from.findDrives)) {
        std::cerr << "tarvik-cli " << command << ": " << error << "\n";
        return false;
    }
    if (out.exfat) {
        // The lost-data search is refused on exFAT after the drive opened, so openFailure is set
        // to exitBadSource here.
        if (from.lost.run) {
            std::cerr << "tarvik-cli " << command << ": " << from.source
                      << ": the lost-data search reads FAT volumes only, not exFAT\n";
            out.openFailure = exitBadSource;
            return false;
        }
        return true;
    }
    out.drive->SearchFolderContinuation = from.folderSearch;
    // A search that ended at an unreadable sector may have missed drives: the command says so
    // in its exit code.
    readFailures.failures = out.searchReadFailed ? 1 : 0;
    // With the search, the source's own drives may be what was lost (a zeroed boot sector):
    // their boxes were shown on standard error, but they are not what the command reads.
    if (from.findDrives.enabled)
        if (auto* messages = dynamic_cast<StderrMessages*>(out.devices.Engine.Dialogs)) messages->problems = 0;
    if (!from.lost.run) return true;
    if (!RunLostSearch(command, from, out)) return false;
    // The lost-data search may have set searchReadFailed again, and max keeps a count that is
    // already higher.
    if (out.searchReadFailed) readFailures.failures = std::max(readFailures.failures, 1);
    return true;
}

// Any top other than Root or Deleted, Searched included, gives the Lost folder.
TFATDirectory* TopFolderOf(TFATdrive& drive, TopFolder top) {
    TCustomDirectory* folder = top == TopFolder::Root      ? drive.RootFolder.get()
                               : top == TopFolder::Deleted ? drive.DeletedFolder.get()
                                                           : drive.LostFolder.get();
    return FatFolderOf(folder);
}

// Splits on '/' and drops empty parts: "/a//b/" gives {"a","b"}, and an empty path gives no parts,
// so a lookup returns the top folder itself.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path + "/") {
        if (c != '/') {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(part);
            part.clear();
        }
    }
    return parts;
}

namespace {

// Compares byte by byte with tolower after a length check; a name the same apart from length never
// matches.
bool sameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string nameOf(const TItem& item) { return DisplayName(item); }

}  // namespace

TItem* FindItemByPath(TFATdrive& drive, TopFolder top, const std::string& path, bool deletedView, std::string* error) {
    TFATDirectory* folder = TopFolderOf(drive, top);
    if (!folder) {
        *error = "the drive has no such folder";
        return nullptr;
    }
    TItem* item = folder;
    std::string walked;
    for (const std::string& part : PathParts(path)) {
        auto* dir = FatFolderOf(item);
        if (!dir) {
            *error = walked + " is a file, not a folder";
            return nullptr;
        }
        if (!dir->Children) dir->ReadChildren(deletedView, true);
        TItem* found = nullptr;
        // Remembers the first case-insensitive match but keeps looking, so an exact match later in
        // the folder still wins.
        TItem* foldedMatch = nullptr;
        if (dir->Children) {
            for (const auto& child : *dir->Children) {
                const std::string name = nameOf(*child);
                if (name == part) {
                    found = child.get();
                    break;
                }
                if (!foldedMatch && sameIgnoringCase(name, part)) foldedMatch = child.get();
            }
        }
        if (!found) found = foldedMatch;
        walked += (walked.empty() ? "" : "/") + part;
        if (!found) {
            *error = "no item " + walked + " below " + folder->Name;
            return nullptr;
        }
        item = found;
    }
    return item;
}

// Lost takes priority over --deleted.
TopFolder DefaultTree(bool deletedOption, bool lost) {
    return lost ? TopFolder::Lost : deletedOption ? TopFolder::Deleted : TopFolder::Root;
}

// The Lost tree shows deleted items only when --deleted is given; Deleted always does.
bool DeletedView(TopFolder top, bool deletedOption) {
    return top == TopFolder::Deleted || (top == TopFolder::Lost && deletedOption);
}

// The first part is matched without regard to case: "deleted/x" gives Deleted and "x", and "Root"
// alone gives an empty rest. Any other first part keeps the whole path under the default tree.
TreePath SplitTreePath(const std::string& path, TopFolder otherwise) {
    static const std::pair<const char*, TopFolder> kTrees[] = {
        {"Root", TopFolder::Root}, {"Deleted", TopFolder::Deleted}, {"Lost", TopFolder::Lost}, {"Searched", TopFolder::Searched}};
    const auto slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (const auto& [name, top] : kTrees)
        if (sameIgnoringCase(first, name)) return {top, slash == std::string::npos ? "" : path.substr(slash + 1)};
    return {otherwise, path};
}

// An empty return means there is nothing to add to an empty listing.
std::string EmptyTreeNotice(TopFolder top, bool lostSearched) {
    if (top == TopFolder::Lost && !lostSearched)
        return "the Lost folder is filled by the lost-data search: add --lost to run it first";
    if (top == TopFolder::Searched)
        return "the Searched folder holds the hits of a find in the browser; use the path that find prints";
    return "";
}

// Returns true only when it printed something; an exFAT source, with no FAT drive, never prints.
bool ReportUnreadSectors(const std::string& command, const FatSource& source, const std::string& sourceName) {
    const std::string text = source.drive ? source.drive->UnreadSectorsText() : std::string();
    if (text.empty()) return false;
    std::cerr << "tarvik-cli " << command << ": " << sourceName << ": " << text << "\n";
    return true;
}

}  // namespace tarvik::cli
