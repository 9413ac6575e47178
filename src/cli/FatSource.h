// Opening SOURCE for the FAT commands (ls, save, cat, find): the image or block device
// becomes a device of a device list, its drives are detected as the drive dialog does, and
// --drive N picks one. Also the lookup of a PATH below Root, Deleted or Lost, and message
// boxes as lines on standard error.
#pragma once

#include "devices/DeviceList.h"
#include "devices/DriveList.h"
#include "exfat/ExfatDrive.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "ports/ReadErrorPrompt.h"
#include "cli/Commands.h"
#include "ports/UserDialogs.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvik::cli {

// Message boxes become "tarvik-cli: SOURCE: caption: text" on standard error; questions are
// answered No unless a subclass knows better.
class StderrMessages : public UserDialogs {
public:
    std::string source;
    void ShowMessage(MessageKind kind, const std::string& caption, const std::string& text) override;
    Answer AskYesNo(const std::string&, const std::string&) override { return Answer::No; }
    Answer AskYesNoAll(const std::string&, const std::string&) override { return Answer::No; }
    // Warnings and errors shown so far: each is an item that could not be read or written.
    int problems = 0;
};

// Counts the failed sector reads while it is installed (in front of the prompt that answers
// them), so that a command that went on past one can still end with exit code 1.
class ReadFailureCounter : public ReadErrorPrompt {
public:
    explicit ReadFailureCounter(EngineContext& engine) : engine_(engine), inner_(engine.Prompt) { engine.Prompt = this; }
    ~ReadFailureCounter() override { engine_.Prompt = inner_; }
    ReadFailureCounter(const ReadFailureCounter&) = delete;
    ReadFailureCounter& operator=(const ReadFailureCounter&) = delete;
    ReadErrorAnswer Ask(const std::string& caption, const std::string& text) override;
    void Warn(const std::string& caption, const std::string& text) override;
    int failures = 0;

private:
    EngineContext& engine_;
    ReadErrorPrompt* inner_;
    std::string last_;
};

// Which virtual folder a PATH starts in.
enum class TopFolder { Root, Deleted, Lost, Searched };

// A PATH as find and ls -r print it: a leading "Root/", "Deleted/", "Lost/" or "Searched/"
// (any letter case) picks the tree, otherwise the command's own choice holds.
struct TreePath {
    TopFolder top = TopFolder::Root;
    std::string rest;  // below the top folder
};
TreePath SplitTreePath(const std::string& path, TopFolder otherwise);
// The names of a path between its slashes; empty names (doubled or outer slashes) are left out.
std::vector<std::string> PathParts(const std::string& path);
// The tree of a path that names none: Lost with --lost, Deleted with --deleted, else Root.
TopFolder DefaultTree(bool deletedOption, bool lost);
// Whether the folders of a tree list their deleted items and every subfolder, as the Deleted
// tree does: the Deleted tree, and the Lost tree with --deleted (the deleted items that lost
// folders still hold).
bool DeletedView(TopFolder top, bool deletedOption);

// Why a tree cannot be read, or "" when it can: the Lost folder is filled by the lost-data
// search (--lost; lostSearched: it ran), and the Searched folder holds the hits of a find
// in the browser only.
std::string EmptyTreeNotice(TopFolder top, bool lostSearched);

struct FatSource {
    explicit FatSource(EngineContext& engine) : devices(engine) {}
    TDeviceList devices;
    TDriveList drives{FatDriveClass(), ExfatDriveClass()};
    // The chosen drive: a FAT one, or an exFAT one (the commands then take their exFAT way,
    // ExfatCommands.h).
    TFATdrive* drive = nullptr;
    TExfatDrive* exfat = nullptr;
    // The exit code of a command whose source could not be opened (130 when Ctrl+C ended the
    // lost-drive search).
    int openFailure = exitBadSource;
    // The lost-drive search ended at a sector it could not read, or the lost-data search at a
    // read error answered Abort or at the end of a cut image.
    bool searchReadFailed = false;
};

// Opens SOURCE and its drive number driveIndex (0-based, drive-list order); fatMode, when
// given, replaces the drive's own FAT mode (0 consecutive, k FAT copy k; free clusters only
// reads files only and leaves it). With findDrives the lost-drive search first appends the
// drives it finds to the list. False with the reason in *error.
bool OpenFatSource(const std::string& source, int driveIndex, std::optional<int> fatMode, FatSource& out,
                   std::string* error, const FindDrivesOption& findDrives = {});

// OpenFatSource for a command's options, then the lost-data search when --lost asks for it:
// the error goes to standard error when it fails (source.openFailure is the exit code); the read
// failures of finding the drives (on the source's other drives) are not counted against the
// command.
bool OpenCommandSource(const std::string& command, const FatSourceOptions& from, FatSource& out,
                       ReadFailureCounter& readFailures);

TFATDirectory* TopFolderOf(TFATdrive& drive, TopFolder top);

// Says on standard error when folder or FAT sectors of the drive could not be read (a
// truncated image, a bad sector), so that a listing cut by them is not taken as whole. True
// when it said so: the command then ends with exit code 1.
bool ReportUnreadSectors(const std::string& command, const FatSource& source, const std::string& sourceName);

// The item at PATH ("Docs/Old", "" for the top folder itself) below the top folder, each
// part matched against the display names of the children (exactly, else ignoring letter
// case). Children are read as the browser reads them (deletedView: deleted items and all
// folders). Null when a part is missing; *error then names it.
TItem* FindItemByPath(TFATdrive& drive, TopFolder top, const std::string& path, bool deletedView, std::string* error);

}  // namespace tarvik::cli
