// Saving exFAT files and folders into a folder on another disk: each file's bytes along its
// cluster runs in 1 MiB pieces, with its modified and accessed times; a file that could not be
// read or written whole is removed again. The browser's save command asks for the target.
#include "diskio/Helpers.h"
#include "exfat/ExfatDrive.h"
#include "exfat/ExfatItems.h"
#include "fat/FatMode.h"
#include "platform/OutputFile.h"
#include "platform/ExaminedSources.h"
#include "ports/EngineContext.h"
#include "ports/Progress.h"
#include "ports/SaveTarget.h"
#include "util/SafeFileName.h"

#include <filesystem>
#include <set>
#include <sys/stat.h>

namespace tarvik {

using namespace exfat;

namespace {

// 1 MiB, the most read from the volume and written out in one step.
constexpr std::size_t kCopyChunk = 1 << 20;

// Centiseconds become nanoseconds (45 cs is 450,000,000 ns); the seconds come from unixSeconds,
// which takes the UTC offset into account.
timespec timeOf(const ExfatTime& t) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(t.unixSeconds());
    ts.tv_nsec = long(t.centiseconds) * 10000000L;
    return ts;
}

// One Saver lasts a whole save: report is LastSave itself, so counts and outcomes build up across
// all items and folders.
struct Saver {
    TExfatDrive& drive;
    TExfatDrive::ReadWay way;
    bool deletedMode;
    Progress* progress;
    bool replace;
    SaveReport& report;
    // Holds the first clusters of the folders entered below the chosen items, for the whole save.
    std::set<std::uint32_t> entered{};  // each folder once, however many entries lead to it

    bool cancelled() const { return progress && progress->Cancelled(); }

    // Problem is overwritten on each failure, so after the save it holds the last reason given.
    void failed(SaveOutcome o, const std::string& reason) {
        o.kind = SaveOutcome::Kind::Failed;
        o.reason = reason;
        report.Problem = reason;
        ++report.Failures;
        report.Outcomes.push_back(o);
    }

    // folder must already end in '/'; the name is passed through SafeFileName before joining.
    void file(TExfatFile& f, const std::string& folder) {
        const std::string path = folder + SafeFileName(f.Name);
        SaveOutcome o{SaveOutcome::Kind::Written, false, path, f.DataLength, "", std::nullopt};
        struct stat st{};
        // Without replace, any existing entry of that name (lstat also sees a dangling link) makes
        // the file skipped, not failed.
        if (!replace && ::lstat(path.c_str(), &st) == 0) {
            o.kind = SaveOutcome::Kind::Skipped;
            o.reason = "a file of that name is there already";
            ++report.Skipped;
            report.Outcomes.push_back(o);
            return;
        }
        if (progress) {
            progress->SetTexts("Saving files...", "File: " + ShortenPath(path, 30), "", "", "");
            progress->PumpMessages();
        }
        // The route is worked out once and used for every chunk and again for FreeShare after the
        // copy.
        const StreamPlace place = f.Place(way);
        const StreamRoute route = drive.RouteOf(place);
        std::string error;
        auto out = platform::OutputFile::create(path, &error);
        if (!out) return failed(o, "could not write: " + error);
        std::vector<std::uint8_t> buffer(kCopyChunk);
        std::uint64_t done = 0;
        // A zero-length file never enters the loop: it is created empty and still gets its times.
        while (done < f.DataLength) {
            // On cancel the partial file is discarded and no outcome is recorded for it.
            if (cancelled()) {
                out->discard();
                report.Cancelled = true;
                return;
            }
            // A 2.5 MiB file is read as 1 MiB, 1 MiB and then 0.5 MiB.
            const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kCopyChunk, f.DataLength - done));
            const std::uint64_t got = drive.ReadStream(place, route, done, std::span(buffer).first(want));
            // Any short read fails the whole file, and route.cut, when set, is added as the reason
            // the route stopped.
            if (got < want) {
                out->discard();
                return failed(o, "could not read past byte " + std::to_string(done + got) + " of " +
                                     std::to_string(f.DataLength) +
                                     (route.cut.empty() ? std::string() : ": " + route.cut));
            }
            if (!out->write(std::span(buffer).first(want), &error)) {
                out->discard();
                return failed(o, "could not write: " + error);
            }
            done += got;
            if (progress) {
                // Progress advances by the bytes copied in this chunk.
                progress->Step = static_cast<std::uint32_t>(got);
                progress->StepIt();
            }
        }
        // The times are applied when the file is closed, accessed first and modified second.
        out->setTimesAtClose(timeOf(f.Accessed), timeOf(f.Modified));
        if (!out->close(&error)) return failed(o, "could not write: " + error);
        // For a deleted file, a free share under 100 means some of its clusters now belong to
        // other data, so the copy may hold foreign bytes; such files are counted in PartlyInUse.
        if (f.ItemFlags & kItemDeleted) {
            const std::uint8_t share = drive.FreeShare(route);
            if (share < 100) {
                o.freeShare = share;
                ++report.PartlyInUse;
            }
        }
        ++report.FilesSaved;
        report.Outcomes.push_back(o);
    }

    void folder(TExfatDirectory& d, const std::string& parent) {
        const std::string path = parent + SafeFileName(d.Name) + "/";
        std::error_code ec;
        // The creation error is ignored: a folder that already exists is reused, and only
        // is_directory decides failure.
        std::filesystem::create_directory(path, ec);
        SaveOutcome o{SaveOutcome::Kind::Written, true, path, 0, "", std::nullopt};
        if (!std::filesystem::is_directory(path)) return failed(o, "could not make the folder");
        ++report.FoldersMade;
        report.Outcomes.push_back(o);
        // The walk is not recursive; subfolders recurse through folder() so each gets its own
        // path, and the entered set lets a first cluster be descended into only once per save.
        d.ForEach(
            [&](TItem& item) {
                if (auto* f = ExfatFileOf(&item)) file(*f, path);
                else if (auto* sub = ExfatFolderOf(&item); sub && entered.insert(sub->FirstCluster).second)
                    folder(*sub, path);
                // Returning false stops the walk as soon as the user cancels.
                return !cancelled();
            },
            deletedMode, false, deletedMode);
    }
};

}  // namespace

void TExfatDrive::SaveItems(const std::vector<TItem*>& Items, const std::string& Target, ReadWay Way,
                            bool DeletedMode, Progress* Progress, bool ReplaceFiles) {
    // The report is reset first, so LastSave describes only this save.
    LastSave = SaveReport{};
    // A trailing '/' is added unless present; an empty target stays empty.
    const std::string target = Target.empty() || Target.back() == '/' ? Target : Target + "/";
    // A refused target is recorded and shown, and nothing is written.
    if (const auto refusal = platform::RefusalForTargetFolder(target)) {
        LastSave.Refused = *refusal;
        Context().ShowMessageBox(MessageKind::Warning, "Warning", *refusal);
        return;
    }
    Saver saver{*this, Way, DeletedMode, Progress, ReplaceFiles, LastSave};
    for (TItem* item : Items) {
        // Cancel is checked between the selected items as well as inside each file and folder.
        if (saver.cancelled()) break;
        if (auto* f = ExfatFileOf(item)) saver.file(*f, target);
        else if (auto* d = ExfatFolderOf(item)) saver.folder(*d, target);
    }
    // Cancelled is set here too, so a cancel noticed only by a walk is still reported.
    if (Progress && Progress->Cancelled()) LastSave.Cancelled = true;
}

void TExfatDrive::SaveSelected(ListSink& ListView) {
    SaveTargetDialog* dialog = Context().SaveTarget;
    if (!dialog) return;
    // The choices of a FAT drive with one FAT: "no FAT (consecutive)", "FAT 1" (as each
    // file's stream says) and "free clusters only".
    const std::vector<std::string> choices = FatModeChoices(1, true);
    const bool deletedMode = ListView.DeletedMode();
    // Preselects "no FAT (consecutive)" in deleted mode and "FAT 1" otherwise.
    const auto choice = dialog->ChooseTarget(choices, deletedMode ? 0 : 1);
    if (!choice) return;
    std::vector<TItem*> items;
    for (std::size_t i = 0; i < ListView.Count(); ++i) {
        ListItem* row = ListView.Item(i);
        // Rows that are not selected or carry no item are left out.
        if (row && row->Selected() && row->Data()) items.push_back(row->Data());
    }
    // The browser is disabled during the save and enabled again after it, whatever the outcome.
    dialog->SetBrowserEnabled(false);
    const ReadWay way = ReadWayOf(FatModeOfChoice(choice->FatMode, 1, true));
    // The folder path is cut to 4096 characters before use.
    SaveItems(items, choice->Folder.substr(0, 4096), way, deletedMode, dialog->SaveProgress());
    dialog->SetBrowserEnabled(true);
    // Warns only when the report gives a non-empty notice about files whose clusters are partly in
    // use.
    if (const std::string notice = PartlyInUseNotice(LastSave); !notice.empty())
        Context().ShowMessageBox(MessageKind::Warning, "Warning", notice);
}

}  // namespace tarvik
