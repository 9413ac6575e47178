// Saving the selected files and folders of the browser's list into a folder the user
// chose: the questions on existing files and folders, the free-space test, the progress
// display. Names from the disk pass SafeFileName before they name anything on the target,
// so no item lands outside the chosen folder.
#include "devices/Device.h"
#include "diskio/Helpers.h"
#include "fat/DisplayName.h"
#include "fat/EntryTimes.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "fat/Recoverable.h"
#include "platform/ExaminedSources.h"
#include "platform/FileTimes.h"
#include "platform/TargetPaths.h"
#include "ports/EngineContext.h"
#include "ports/Progress.h"
#include "ports/SaveTarget.h"
#include "util/SafeFileName.h"

namespace tarvik {

namespace {

// Asks a Yes/No/All question, and the answer is No when there are no dialogs. The estimate
// restarts afterwards, so the time spent answering is not counted as time spent saving.
Answer ask(const EngineContext& engine, Progress* progress, const std::string& text) {
    UserDialogs* dialogs = engine.Dialogs;
    // Without dialogs nothing is replaced: the safe answer.
    const Answer answer = dialogs ? dialogs->AskYesNoAll("Confirm", text) : Answer::No;
    if (progress) progress->RestartEstimate();
    return answer;
}

// A null progress never cancels.
bool cancelled(const Progress* progress) { return progress && progress->Cancelled(); }

}  // namespace

// One line for each saved file whose outcome carries a free share; empty when there is none, which
// tells the caller to show nothing.
std::string PartlyInUseNotice(const SaveReport& Report) {
    std::string files;
    for (const SaveOutcome& outcome : Report.Outcomes)
        if (outcome.freeShare)
            files += "\n" + outcome.path + " (" + std::to_string(*outcome.freeShare) + "% of its clusters free)";
    if (files.empty()) return {};
    return "Some of the deleted files saved have clusters that now belong to other files, so part of their "
           "bytes may be those files':" +
           files + "\n\nSaved again with \"free clusters only\" as the FAT, they are read from the clusters "
                   "that the FAT marks free only.";
}

// Always returns true, so one skipped or failed file never stops the run; what happened goes into
// LastSave as a count and an outcome. With AskNoMore set, existing files are replaced without
// asking.
bool TFATdrive::SaveFile(TFATFile& File, const std::string& Folder, bool& AskNoMore, Progress* Progress,
                         TFatMode FatMode) {
    const std::string name = DisplayName(File);
    const std::string target = Folder + SafeFileName(name);
    // Any existing path of that name raises the question, whether it is a file, a folder or a
    // link.
    if (!AskNoMore && platform::pathKindOf(target) != platform::PathKind::Missing) {
        const Answer a = ask(Context(), Progress, "This folder already contains a file called '" + target +
                                           "'.\n\nWould you like to replace the existing file?");
        if (a == Answer::No || a == Answer::Cancel) {
            ++LastSave.Skipped;
            LastSave.Outcomes.push_back({SaveOutcome::Kind::Skipped, false, target, File.Size, "a file of this name exists", std::nullopt});
            return true;
        }
        // Yes replaces this file only; All also replaces every later one, since AskNoMore is the
        // caller's flag.
        if (a == Answer::All) AskNoMore = true;
    }
    const std::string root = DriveRootOf(Folder);
    // Free space is measured on the drive root of the target folder against the file's entry size.
    if (GetFreeBytes(root) < File.Size) {
        Context().ShowMessageBox(MessageKind::Error, "Error",
                       "Cannot save file " + name + ". There is not enough free space on drive " + root + ".");
        if (Progress) Progress->RestartEstimate();
        ++LastSave.Failures;
        LastSave.Outcomes.push_back({SaveOutcome::Kind::Failed, false, target, File.Size, "not enough free space", std::nullopt});
        return true;  // a smaller file after it may still fit
    }
    // Cleared before the save so that a failure records only what this file's save left in it.
    LastSave.Problem.clear();
    if (File.SaveTo(Folder, FatMode, Progress)) {
        ++LastSave.FilesSaved;
        LastSave.Outcomes.push_back({SaveOutcome::Kind::Written, false, target, File.Size, "", std::nullopt});
        // The save itself is what was asked for; whether its bytes are all the file's own is
        // told beside it.
        if ((File.ItemFlags & kItemDeleted) != 0 && !FatMode.IsFreeClusters()) {
            // Free-clusters mode reads only free clusters, so the share is asked only in the other
            // modes; a share of 60 means 60% of the file's clusters are free.
            const std::uint8_t share = RecoverableShare(*this, File, FatMode);
            if (share < 100) {
                LastSave.Outcomes.back().freeShare = share;
                ++LastSave.PartlyInUse;
            }
        }
    } else if (!cancelled(Progress)) {
        // Reached only when the save failed without a cancel; a cancelled file is neither counted
        // nor listed.
        ++LastSave.Failures;
        LastSave.Outcomes.push_back({SaveOutcome::Kind::Failed, false, target, File.Size, LastSave.Problem, std::nullopt});
    }
    return true;
}

// Makes Path/name unless a folder of that name is already there, then saves the children into it,
// recursing into subfolders with Recursive. It returns false on a cancel or when the user declines
// an existing folder, which ends the loops above, so the rest of the run is not saved either. A
// folder that cannot be made returns true, and the run goes on.
bool TFATdrive::SaveFolder(TFATDirectory& Item, const std::string& Path, bool& ReplaceFiles, bool& AllFolders,
                           Progress* Progress, TFatMode FatMode, bool Recursive, bool OnlyDeleted,
                           bool IncludeDeleted) {
    if (cancelled(Progress)) return false;
    const std::string name = DisplayName(Item);
    const std::string target = Path + SafeFileName(name);
    // After an All answer no existing folder is asked about again, since AllFolders is shared by
    // every call in the run.
    if (platform::pathKindOf(target) == platform::PathKind::Directory && !AllFolders) {
        const Answer a = ask(Context(), Progress, "This folder already contains a folder called '" + name +
                                           "'\n\nIf the files in the existing folder have the same name as files "
                                           "you are saving, do you want to replace the existing files?");
        if (a == Answer::No || a == Answer::Cancel) {
            ++LastSave.Skipped;
            LastSave.Outcomes.push_back({SaveOutcome::Kind::Skipped, true, target, 0, "a folder of this name exists", std::nullopt});
            ReplaceFiles = false;
            return false;
        }
        // ReplaceFiles is the run's one flag, so after Yes no later file asks before replacing.
        ReplaceFiles = true;
        if (a == Answer::All) AllFolders = true;
    }
    bool madeHere = false;
    // makeFolder's error text goes unused, because the kind is checked again below whatever
    // makeFolder did.
    if (platform::pathKindOf(target) == platform::PathKind::Missing) {
        std::string error;
        if (platform::makeFolder(target, &error)) {
            madeHere = true;
            ++LastSave.FoldersMade;
            LastSave.Outcomes.push_back({SaveOutcome::Kind::Written, true, target, 0, "", std::nullopt});
        }
    }
    // A file or a link in the folder's place: nothing goes into it, least of all through a
    // link that leads elsewhere.
    if (platform::pathKindOf(target) != platform::PathKind::Directory) {
        Context().ShowMessageBox(MessageKind::Warning, "Warning", "Could not create directory: " + target + "!");
        if (Progress) Progress->RestartEstimate();
        ++LastSave.Failures;
        LastSave.Outcomes.push_back({SaveOutcome::Kind::Failed, true, target, 0, "could not create the folder", std::nullopt});
        return true;
    }
    // Children read only for this save are freed at the end, so a folder that the browser has
    // loaded keeps its list.
    bool loadedHere = false;
    if (!Item.Children) {
        Item.ReadChildren(IncludeDeleted, OnlyDeleted);
        loadedHere = true;
    }
    if (Progress) Progress->RestartEstimate();
    bool result = true;
    const std::string inner = target + "/";
    if (Item.Children) {
        for (std::size_t i = 0; i < Item.Children->size() && result && !cancelled(Progress); ++i) {
            TItem* child = (*Item.Children)[i].get();
            // Only files and folders are saved. A subfolder is saved once per run, as SavedFolders
            // rejects a (cluster, sector) pair already entered, even when many entries point at
            // it.
            if (auto* file = FatFileOf(child))
                result = SaveFile(*file, inner, ReplaceFiles, Progress, FatMode);
            else if (auto* folder = FatFolderOf(child); folder && Recursive && folder->Enter(SavedFolders))
                result = SaveFolder(*folder, inner, ReplaceFiles, AllFolders, Progress, FatMode, Recursive,
                                    OnlyDeleted, IncludeDeleted);
        }
    }
    if (loadedHere) Item.ForgetChildren();
    // Last, as every file written into the folder sets its modified time again. A folder
    // that was there before is the user's: its times stay theirs.
    if (madeHere && SaveKeepsTimes) {
        // A failure to set the times is logged and does not change the result.
        std::string error;
        if (!platform::SetPathTimes(target, EntryFileTimes(Item.Time, Item.Date, Item.AccessDate), &error))
            Context().Log("SaveFolder: " + error, 1);
    }
    return result;
}

// Sums the sizes first for the progress bar, then saves each item into Target and leaves the
// outcome in LastSave. A refused target saves nothing.
void TFATdrive::SaveItems(const std::vector<TItem*>& Items, const std::string& Target, TFatMode FatMode,
                          Progress* Progress, const SaveRunOptions& Options) {
    // Each run starts with empty counts and with no folders entered, so a folder saved in an
    // earlier run is saved again.
    LastSave = {};
    SavedFolders.clear();
    SaveKeepsTimes = Options.KeepTimes;
    const bool DeletedMode = Options.DeletedMode;
    bool ReplaceFiles = Options.ReplaceFiles;
    bool AllFolders = Options.AllFolders;
    // The disk the drive lies on is examined for as long as the save runs, whatever else the
    // device list has open.
    const std::string source = Device ? Device->LinuxSource() : std::string();
    // The part of the source description before " (bytes from " is taken as the path; without a
    // device the path is empty.
    const platform::ExaminedSource examined =
        platform::ExaminedSource::OfPath(source.substr(0, source.find(" (bytes from ")));
    if (auto refusal = platform::RefusalForTargetFolder(Target)) {
        LastSave.Refused = std::move(*refusal);
        Context().ShowMessageBox(MessageKind::Error, "Error", "Nothing was saved: " + LastSave.Refused + ".");
        return;
    }
    // A trailing slash lets names be appended directly, and an empty target stays empty.
    const std::string folder = Target.empty() || Target.back() == '/' ? Target : Target + "/";
    if (Progress) {
        Progress->Setup({.Caption = "Saving files...", .Line1 = "Preparing for saving...", .Bar = ProgressBar::WithTimeLeft});
        Progress->Show();
    }
    std::uint64_t total = 0;
    for (TItem* item : Items) {
        if (cancelled(Progress)) break;
        if (auto* file = FatFileOf(item)) {
            total += file->Size;
        } else if (auto* dir = FatFolderOf(item)) {
            // The first pass walks the folders with DeletedMode both including deleted items and
            // limiting the walk to them, as the save does. It pumps messages at each folder, so a
            // cancel can stop it.
            dir->ForEach(
                [&](TItem& child) {
                    if (auto* f = child.AsFile())
                        total += f->Size;
                    else if (Progress)
                        Progress->PumpMessages();
                    return !cancelled(Progress);
                },
                DeletedMode, true, DeletedMode);
        }
    }
    if (Progress) {
        // The bar counts bytes; past 4 GiB in all it is full early.
        Progress->Maximum = static_cast<std::uint32_t>(std::min<std::uint64_t>(total, UINT32_MAX));
        Progress->Interval = 0;
    }
    for (TItem* item : Items) {
        if (cancelled(Progress)) break;
        bool go = true;
        if (auto* file = FatFileOf(item))
            go = SaveFile(*file, folder, ReplaceFiles, Progress, FatMode);
        else if (auto* dir = FatFolderOf(item); dir && dir->Enter(SavedFolders))
            go = SaveFolder(*dir, folder, ReplaceFiles, AllFolders, Progress, FatMode, true, DeletedMode, DeletedMode);
        // A false from SaveFolder, after a cancel or a declined folder, ends the run.
        if (!go) break;
    }
    LastSave.Cancelled = cancelled(Progress);
    if (Progress) Progress->Hide();
}

void TFATdrive::SaveSelected(ListSink& ListView) {
    SaveTargetDialog* dialog = Context().SaveTarget;
    if (!dialog) return;
    const std::uint8_t copies = Layout.NumberOfFats;
    const std::vector<std::string> choices = FatModeChoices(copies, true);
    const bool deletedMode = ListView.DeletedMode();
    // In the deleted view the dialog starts on consecutive; otherwise it starts on the drive's
    // current mode.
    const TFatMode preset = deletedMode ? TFatMode::Consecutive() : FatMode;
    const auto choice = dialog->ChooseTarget(choices, static_cast<std::uint8_t>(ChoiceOfFatMode(preset, copies, true)));
    if (!choice) return;
    const TFatMode mode = FatModeOfChoice(choice->FatMode, copies, true);
    std::vector<TItem*> items;
    // Only selected rows that carry an item are saved, in list order.
    for (std::size_t i = 0; i < ListView.Count(); ++i) {
        ListItem* row = ListView.Item(i);
        if (row && row->Selected() && row->Data()) items.push_back(row->Data());
    }
    dialog->SetBrowserEnabled(false);
    // The folder path is cut to 4096 characters, and the browser stays disabled while the save
    // runs.
    SaveItems(items, choice->Folder.substr(0, 4096), mode, dialog->SaveProgress(), {.DeletedMode = deletedMode});
    dialog->SetBrowserEnabled(true);
    // One notice after the save for the deleted files whose clusters others hold now.
    if (const std::string notice = PartlyInUseNotice(LastSave); !notice.empty())
        Context().ShowMessageBox(MessageKind::Warning, "Warning", notice);
}

}  // namespace tarvik
