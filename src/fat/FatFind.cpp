// The find command: walks the Deleted, Lost and Root folders, matches each item's display
// name against the dialog's mask and keeps copies of the matches in the Searched folder.
#include "diskio/Helpers.h"
#include "fat/DisplayName.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"
#include "ports/FindDialog.h"
#include "ports/EngineContext.h"

namespace tarvik {

namespace {

constexpr std::int32_t kScanningPathChars = 30;

// One item of the walk; onlyDeletedFolders: in the Deleted tree, where every live folder is
// listed only to reach the deleted items below it.
bool visit(TItem& item, bool onlyDeletedFolders, FindDialog& dialog, TCustomDirectory& searched,
           const EngineContext& engine) {
    if (auto* file = FatFileOf(&item)) {
        const std::string path = file->GetPath(nullptr);
        dialog.SetScanning(ShortenPath(path, kScanningPathChars));
        const std::string name = DisplayName(*file);
        if (MatchesMask(name, dialog.Mask(), '?', '*', false)) {
            dialog.AddHit({name, path, file, onlyDeletedFolders});
            auto copy = std::make_unique<TFATFile>();
            file->CopyTo(*copy);
            copy->Parent = &searched;
            searched.Children->push_back(std::move(copy));
        }
        engine.PumpMessages();
    } else if (auto* folder = FatFolderOf(&item)) {
        const std::string path = folder->GetPath(nullptr);
        dialog.SetScanning(ShortenPath(path, kScanningPathChars));
        if (!onlyDeletedFolders || (folder->ItemFlags & kItemDeleted) != 0) {
            const std::string name = DisplayName(*folder);
            if (MatchesMask(name, dialog.Mask(), '?', '*', false)) {
                dialog.AddHit({name, path, folder, onlyDeletedFolders});
                auto copy = std::make_unique<TFATDirectory>();
                folder->CopyTo(*copy);
                copy->Children = nullptr;
                copy->Parent = &searched;
                searched.Children->push_back(std::move(copy));
            }
        }
        engine.PumpMessages();
    }
    return !dialog.Cancelled();
}

}  // namespace

bool TFATdrive::Find() {
    FindDialog* dialog = Context().Find;
    if (!dialog || !SearchedFolder) return false;
    if (!dialog->Execute()) return false;
    SearchedFolder->ClearChildren();
    if (!SearchedFolder->Children) SearchedFolder->Children = std::make_shared<TItemList>();
    SearchedFolder->Expanded = false;
    TCustomDirectory& searched = *SearchedFolder;
    const auto walk = [&](TCustomDirectory* top, bool deleted) {
        auto* folder = FatFolderOf(top);
        if (!folder) return true;
        return folder->ForEach([&](TItem& item) { return visit(item, deleted, *dialog, searched, Context()); }, deleted, true,
                               deleted);
    };
    if (walk(DeletedFolder.get(), true) && walk(LostFolder.get(), false)) walk(RootFolder.get(), false);
    dialog->Hide();
    return true;
}

}  // namespace tarvik
