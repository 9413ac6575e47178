// The item model's ownership rules and copies, on the FAT item classes.
#include "TestEngine.h"
#include "devices/Device.h"
#include "fat/DisplayName.h"
#include "fat/FatDrive.h"
#include "fat/FatItems.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

// Counts the CountedFile objects alive, so the tests see exactly when files are freed; each test
// resets it first.
int filesAlive = 0;

// A FAT file that counts itself into and out of filesAlive.
struct CountedFile : TFATFile {
    CountedFile() { ++filesAlive; }
    ~CountedFile() override { --filesAlive; }
};

// A folder with its own list of n counted files, each pointing back to the folder as Parent.
std::unique_ptr<TFATDirectory> folderWithFiles(int n) {
    auto folder = std::make_unique<TFATDirectory>();
    folder->Children = std::make_shared<TItemList>();
    for (int i = 0; i < n; ++i) {
        auto file = std::make_unique<CountedFile>();
        file->Parent = folder.get();
        folder->Children->push_back(std::move(file));
    }
    return folder;
}

TEST(FatItems, ClearChildrenWithoutAListDoesNothing) {
    TFATDirectory folder;
    // A folder that never got a list keeps Children null after clearing.
    folder.ClearChildren();
    EXPECT_EQ(folder.Children, nullptr);
}

TEST(FatItems, FolderOwnsItsSubtree) {
    filesAlive = 0;
    {
        auto top = folderWithFiles(2);
        auto sub = folderWithFiles(3);
        sub->Parent = top.get();
        // The subfolder is owned by top's list, so clearing top frees the subfolder's three files
        // too: 5 alive before, 0 after.
        top->Children->push_back(std::move(sub));
        EXPECT_EQ(filesAlive, 5);
        top->ClearChildren();
        EXPECT_EQ(filesAlive, 0);
        ASSERT_NE(top->Children, nullptr);  // the list stays
        EXPECT_TRUE(top->Children->empty());
    }
    {
        auto top = folderWithFiles(2);
        // ForgetChildren drops the list itself; the folder was its only holder, so both files are
        // freed.
        top->ForgetChildren();
        EXPECT_EQ(top->Children, nullptr);
        EXPECT_EQ(filesAlive, 0);
    }
}

TEST(FatItems, CopiesShareTheChildrenAndDoNotFreeThem) {
    filesAlive = 0;
    auto source = folderWithFiles(3);
    source->Name = "DOCS";
    source->FirstCluster = 12;
    source->FirstSector = 400;
    source->Time = 0x1234;
    source->Date = 0x5678;
    source->ItemFlags = kItemDeleted;
    source->Condition = kConditionPoor;
    source->Expanded = true;
    {
        TFATDirectory copy;
        // CopyTo shares the same list pointer and copies every field checked below.
        source->CopyTo(copy);
        EXPECT_EQ(copy.Children, source->Children);
        EXPECT_EQ(copy.Name, "DOCS");
        EXPECT_EQ(copy.FirstCluster, 12u);
        EXPECT_EQ(copy.FirstSector, 400u);
        EXPECT_EQ(copy.Time, 0x1234);
        EXPECT_EQ(copy.Date, 0x5678);
        EXPECT_EQ(copy.ItemFlags, kItemDeleted);
        EXPECT_EQ(copy.Condition, kConditionPoor);
        EXPECT_TRUE(copy.Expanded);
    }
    EXPECT_EQ(filesAlive, 3);  // the copy was freed, its source's children were not
    source.reset();
    EXPECT_EQ(filesAlive, 0);
}

TEST(FatItems, FileCopyCarriesTheSizeOnlyThroughTheFatCopy) {
    TFATFile file;
    file.Name = "A.TXT";
    file.Size = 1234;
    file.FirstCluster = 9;
    file.Attributes = 0x20;
    file.Time = 1;
    file.Date = 2;
    file.ItemFlags = kItemLost;
    TFATFile full;
    // TFATFile's own CopyTo carries the size, first cluster, attributes and flags.
    file.CopyTo(full);
    EXPECT_EQ(full.Size, 1234u);
    EXPECT_EQ(full.FirstCluster, 9u);
    EXPECT_EQ(full.Attributes, 0x20);
    EXPECT_EQ(full.ItemFlags, kItemLost);
    TFATFile base;
    // The base-class copy sets the name but leaves the size and first cluster at 0.
    file.TCustomFile::CopyTo(base);
    EXPECT_EQ(base.Name, "A.TXT");
    EXPECT_EQ(base.Size, 0u);
    EXPECT_EQ(base.FirstCluster, 0u);
}

TEST(FatItems, FilesAndFoldersShareTheirFieldsAndTellTheirKind) {
    TFATdrive drive;
    drive.CreateVirtualFolders();
    auto folder = folderWithFiles(1);
    folder->Name = "DOCS";
    folder->Drive = &drive;
    TItem& file = *folder->Children->front();
    file.Name = "A.TXT";
    file.Drive = &drive;
    struct Case {
        TItem* item;
        bool folder;
    } cases[] = {{&file, false}, {folder.get(), true}};
    for (const Case& c : cases) {
        TItem& item = *c.item;
        EXPECT_EQ(item.IsFolder(), c.folder) << item.Name;
        EXPECT_EQ(item.AsFolder() != nullptr, c.folder) << item.Name;
        EXPECT_EQ(item.AsFile() != nullptr, !c.folder) << item.Name;
        // FolderOf and the Fat casts return the item only for its own kind, and null otherwise,
        // including for null input.
        EXPECT_EQ(FolderOf(&item), item.AsFolder()) << item.Name;
        EXPECT_EQ(static_cast<TItem*>(FatFolderOf(&item)), c.folder ? &item : nullptr) << item.Name;
        EXPECT_EQ(static_cast<TItem*>(FatFileOf(&item)), c.folder ? nullptr : &item) << item.Name;
        // Renaming through the shared operation renames the item itself.
        EXPECT_TRUE(item.SetName("NEW"));
        EXPECT_EQ(item.Name, "NEW");
    }
    EXPECT_EQ(FolderOf(nullptr), nullptr);
    EXPECT_EQ(FatFileOf(static_cast<TItem*>(nullptr)), nullptr);
    EXPECT_EQ(FatFileOf(&file)->FatDrive(), &drive);
    EXPECT_EQ(folder->FatDrive(), &drive);
    // The file's path is its folder's, through the shared Parent.
    EXPECT_EQ(file.Parent, folder.get());
    // The loop renamed both to NEW. The folder has no parent, so the file's path is just the
    // folder's name.
    EXPECT_EQ(file.GetPath(nullptr), "NEW");
}

TEST(FatItems, FreeingADriveAfterAFindFreesTheCopiesOnly) {
    filesAlive = 0;
    auto owner = folderWithFiles(2);  // a folder of the tree, not of the drive
    {
        TFATdrive drive;
        drive.CreateVirtualFolders();
        // The found files are copies owned by the drive's searched folder; owner keeps its
        // originals.
        for (auto& item : *owner->Children) {
            auto copy = std::make_unique<CountedFile>();
            static_cast<TFATFile&>(*item).CopyTo(*copy);
            copy->Parent = drive.SearchedFolder.get();
            drive.SearchedFolder->Children->push_back(std::move(copy));
        }
        // A found folder: its copy drops the shared list, as the find does.
        auto found = std::make_unique<TFATDirectory>();
        owner->CopyTo(*found);
        // Dropping the shared list keeps the drive from freeing owner's files when the drive goes.
        found->Children = nullptr;
        drive.SearchedFolder->Children->push_back(std::move(found));
        // Two originals plus two copies; the folder copy is not a CountedFile.
        EXPECT_EQ(filesAlive, 4);
    }
    // Destroying the drive freed only its copies.
    EXPECT_EQ(filesAlive, 2);
    EXPECT_EQ(owner->Children->size(), 2u);
}

TEST(FatItems, DeletedNamesShowTheMarkerOfTheirDrivesContext) {
    EngineContext star;
    star.DeletedNameMarker = "*";
    TDevice plainDevice(tarvik::test::Engine(), nullptr), starDevice(star, nullptr);
    TFATdrive plain, starred;
    plain.Device = &plainDevice;
    starred.Device = &starDevice;
    TFATFile file;
    // A leading 0xE5 marks a deleted FAT name. DisplayName shows it as the marker of the drive's
    // device context: "_" by default or with no drive, "*" for the starred drive.
    file.Name = "\xE5ILE.TXT";
    EXPECT_EQ(DisplayName(file), "_ILE.TXT");  // no drive: the default
    file.Drive = &plain;
    EXPECT_EQ(DisplayName(file), "_ILE.TXT");
    file.Drive = &starred;
    EXPECT_EQ(DisplayName(file), "*ILE.TXT");
}

}  // namespace
}  // namespace tarvik
