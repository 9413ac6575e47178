// The exFAT drive in the browser's views and its find command: the four top nodes, the
// columns (as the FAT drive's), and the walk that keeps copies of the matches in Searched.
#include "devices/FolderListing.h"
#include "diskio/Helpers.h"
#include "exfat/ExfatDrive.h"
#include "exfat/ExfatItems.h"
#include "ports/FindDialog.h"
#include "ports/EngineContext.h"

namespace tarvik {

namespace {

// How many characters of the path the find dialog shows while scanning.
constexpr std::int32_t kScanningPathChars = 30;

// Returns false once the dialog is cancelled, which ends the walk.
bool visit(TItem& item, bool onlyDeletedFolders, FindDialog& dialog, TCustomDirectory& searched,
           const EngineContext& engine) {
    if (auto* file = ExfatFileOf(&item)) {
        const std::string path = file->GetPath(nullptr);
        dialog.SetScanning(ShortenPath(path, kScanningPathChars));
        if (MatchesMask(file->Name, dialog.Mask(), '?', '*', false)) {
            dialog.AddHit({file->Name, path, file, onlyDeletedFolders});
            // Each hit is also kept as a copy parented to Searched, so the Searched node lists it
            // after the walk.
            auto copy = std::make_unique<TExfatFile>();
            file->CopyTo(*copy);
            copy->Parent = &searched;
            searched.Children->push_back(std::move(copy));
        }
        engine.PumpMessages();
    } else if (auto* folder = ExfatFolderOf(&item)) {
        const std::string path = folder->GetPath(nullptr);
        dialog.SetScanning(ShortenPath(path, kScanningPathChars));
        // In a walk of deleted items only folders that are themselves deleted match; files are not
        // filtered here, as that walk gives only deleted files.
        if ((!onlyDeletedFolders || (folder->ItemFlags & kItemDeleted) != 0) &&
            MatchesMask(folder->Name, dialog.Mask(), '?', '*', false)) {
            dialog.AddHit({folder->Name, path, folder, onlyDeletedFolders});
            auto copy = std::make_unique<TExfatDirectory>();
            folder->CopyTo(*copy);
            // The copy starts without a children list, so it does not share the list of the folder
            // it was copied from.
            copy->Children = nullptr;
            copy->Parent = &searched;
            searched.Children->push_back(std::move(copy));
        }
        engine.PumpMessages();
    }
    return !dialog.Cancelled();
}

}  // namespace

void TExfatDrive::FillTree(TreeSink& Tree) {
    auto* root = ExfatFolderOf(RootFolder.get());
    auto* deleted = ExfatFolderOf(DeletedFolder.get());
    // Nothing is added unless all four top folders are present.
    if (!root || !deleted || !LostFolder || !SearchedFolder) return;
    Tree.AddNode(nullptr, "Root", root, kImageFolder, kImageFolder, root->HasSubfolders(false));
    // The Deleted node's expand mark counts deleted subfolders too.
    Tree.AddNode(nullptr, "Deleted", deleted, kImageDeletedNode, kImageDeletedNode, deleted->HasSubfolders(true));
    Tree.AddNode(nullptr, "Lost", LostFolder.get(), kImageLostNode, kImageLostNode, LostFolder->HasChildFolders());
    Tree.AddNode(nullptr, "Searched", SearchedFolder.get(), kImageSearchedNode, kImageSearchedNode,
                 SearchedFolder->HasChildFolders());
}

void TExfatDrive::SetupColumns(ListSink& ListView) { AddItemColumns(ListView); }

bool TExfatDrive::Find() {
    FindDialog* dialog = Context().Find;
    if (!dialog || !SearchedFolder) return false;
    if (!dialog->Execute()) return false;
    // Earlier results are cleared, a children list is made if missing, and the node is collapsed
    // so the tree reloads it.
    SearchedFolder->ClearChildren();
    if (!SearchedFolder->Children) SearchedFolder->Children = std::make_shared<TItemList>();
    SearchedFolder->Expanded = false;
    TCustomDirectory& searched = *SearchedFolder;
    const auto walk = [&](TCustomDirectory* top, bool deleted) {
        auto* folder = ExfatFolderOf(top);
        // A missing folder or an unreadable drive counts as not cancelled, so the next walk still
        // runs.
        if (!folder || !Readable()) return true;
        return folder->ForEach([&](TItem& item) { return visit(item, deleted, *dialog, searched, Context()); }, deleted, true,
                               deleted);
    };
    // The deleted sets are searched first; the root is walked only if that walk was not cancelled.
    if (walk(DeletedFolder.get(), true)) walk(RootFolder.get(), false);
    dialog->Hide();
    // True once the dialog has run, even if the search was cancelled part way.
    return true;
}

}  // namespace tarvik
