// The FAT folders in the browser's views (through the in-memory sinks) and the find walk.
#include "FolderBuilder.h"
#include "TestEngine.h"
#include "devices/MemoryViews.h"
#include "fat/DisplayName.h"
#include "fat/FatItems.h"
#include "fat/ListRow.h"
#include "ports/FindDialog.h"

#include <gtest/gtest.h>

namespace tarvik::test {
namespace {

using fat::kAttrFolder;

struct FolderViews : FatDriveFixture {
    TFATDirectory* root() { return static_cast<TFATDirectory*>(drive->RootFolder.get()); }

    // Root: folders Beta and alpha (deleted, with dots), files b.txt (10 bytes), A.TXT
    // (2 bytes, older), and a deleted c.txt.
    void Build() {
        Make(Floppy());
        std::vector<Entry> e;
        for (const Entry& x : LongNameRun(u"Beta")) e.push_back(x);
        e.push_back(ShortEntry("BETA", kAttrFolder, 2));
        for (const Entry& x : LongNameRun(u"b.txt")) e.push_back(x);
        e.push_back(ShortEntry("B       TXT", 0x20, 5, 10));
        Entry older = ShortEntry("A       TXT", 0x20, 6, 2);
        older[24] = 0x21, older[25] = 0x3C;  // 01.01.2010
        e.push_back(older);
        e.push_back(Deleted(ShortEntry("ALPHA", kAttrFolder, 3)));
        e.push_back(Deleted(ShortEntry("C       TXT", 0x20, 7, 1)));
        PutEntries(*disk, kFloppyRoot, 0, e);
        std::vector<Entry> beta = DotEntries(2, 0);
        beta.push_back(ShortEntry("INNER", kAttrFolder, 4));
        PutEntries(*disk, FloppyCluster(2), 0, beta);
        PutEntries(*disk, FloppyCluster(3), 0, DotEntries(3, 0));
        PutEntries(*disk, FloppyCluster(4), 0, DotEntries(4, 2));
        for (std::uint32_t c : {2u, 4u, 5u, 6u}) SetEntry(c, 0xFFF);
        ASSERT_TRUE(drive->Open(true));
    }

    static std::vector<std::string> Captions(const MemoryList& list) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.Count(); ++i) out.push_back(list.Item(i)->Caption());
        return out;
    }
};

TEST_F(FolderViews, ColumnsAndTopNodes) {
    Build();
    MemoryList list;
    drive->SetupColumns(list);
    ASSERT_EQ(list.Columns().size(), 6u);
    const char* captions[] = {"Name", "Size", "Date modified", "Cluster", "Condition", "Type"};
    const int widths[] = {150, 60, 100, 60, 60, 100};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(list.Columns()[i].Caption, captions[i]);
        EXPECT_EQ(list.Columns()[i].Width, widths[i]);
    }
    MemoryTree tree;
    drive->FillTree(tree);
    ASSERT_EQ(tree.TopCount(), 4u);
    const char* texts[] = {"Root", "Deleted", "Lost", "Searched"};
    const int images[] = {kImageFolder, kImageDeletedNode, kImageLostNode, kImageSearchedNode};
    const bool plus[] = {true, true, false, false};
    TCustomDirectory* folders[] = {drive->RootFolder.get(), drive->DeletedFolder.get(), drive->LostFolder.get(),
                                   drive->SearchedFolder.get()};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(tree.Top(i)->Text(), texts[i]);
        EXPECT_EQ(tree.Top(i)->ImageIndex(), images[i]);
        EXPECT_EQ(tree.Top(i)->SelectedIndex(), images[i]);
        EXPECT_EQ(tree.Top(i)->HasChildren(), plus[i]);
        EXPECT_EQ(tree.Top(i)->Data(), folders[i]);
    }
}

TEST_F(FolderViews, ExpandAddsSortedChildFoldersOnce) {
    Build();
    MemoryTree tree;
    drive->FillTree(tree);
    TreeNode* deletedNode = tree.Top(1);
    drive->DeletedFolder->ExpandNode(tree, deletedNode, true);
    ASSERT_EQ(deletedNode->ChildCount(), 2u);
    EXPECT_EQ(deletedNode->Child(0)->Text(), "Beta");  // sorted: "Beta" before "_LPHA"
    EXPECT_EQ(deletedNode->Child(0)->ImageIndex(), kImageFolder);
    EXPECT_TRUE(deletedNode->Child(0)->HasChildren());
    EXPECT_EQ(deletedNode->Child(1)->Text(), "_LPHA");
    EXPECT_EQ(deletedNode->Child(1)->ImageIndex(), kImageDeletedFolder);
    EXPECT_FALSE(deletedNode->Child(1)->HasChildren());
    EXPECT_TRUE(drive->DeletedFolder->Expanded);
    drive->DeletedFolder->ExpandNode(tree, deletedNode, true);
    EXPECT_EQ(deletedNode->ChildCount(), 2u);
    EXPECT_EQ(tree.UpdateDepth(), 0);

    TreeNode* rootNode = tree.Top(0);
    drive->RootFolder->ExpandNode(tree, rootNode, false);
    ASSERT_EQ(rootNode->ChildCount(), 1u);  // the deleted folder is not in Root
    EXPECT_NE(tree.FindChild(rootNode, rootNode->Child(0)->Data()), nullptr);
}

TEST_F(FolderViews, ListRowsAndTheirOrder) {
    Build();
    MemoryList list;
    drive->SetupColumns(list);
    root()->FillListView(list, false);
    EXPECT_EQ(Captions(list), (std::vector<std::string>{"Beta", "A.TXT", "b.txt"}));
    const ListItem& b = *list.Item(2);
    EXPECT_EQ(b.ImageIndex(), kImageFile);
    EXPECT_EQ(b.SubItem(0), "10");
    EXPECT_EQ(b.SubItem(1), "01.01.2024 00:00");
    EXPECT_EQ(b.SubItem(2), "5");
    EXPECT_EQ(b.SubItem(3), "");
    EXPECT_EQ(list.Item(0)->SubItem(0), "");
    EXPECT_EQ(list.FillLock(), 0);

    struct Case {
        std::uint32_t column;
        bool ascending;
        std::vector<std::string> order;
    } cases[] = {
        {0, false, {"b.txt", "A.TXT", "Beta"}},  // descending: files first
        {1, true, {"Beta", "A.TXT", "b.txt"}},
        {1, false, {"b.txt", "A.TXT", "Beta"}},
        {2, true, {"Beta", "A.TXT", "b.txt"}},  // 2010 before 2024
        {3, false, {"A.TXT", "b.txt", "Beta"}},  // clusters 6, 5, then the folder
    };
    for (const auto& c : cases) {
        list.SortColumn = c.column;
        list.SortAscending = c.ascending;
        list.Sort();
        EXPECT_EQ(Captions(list), c.order) << c.column << (c.ascending ? " up" : " down");
    }

    MemoryList deletedList;
    drive->DeletedFolder->FillListView(deletedList, true);
    EXPECT_EQ(Captions(deletedList), (std::vector<std::string>{"_LPHA", "Beta", "_.TXT"}));  // "_" sorts first
    EXPECT_EQ(deletedList.Item(0)->ImageIndex(), kImageDeletedFolder);
    EXPECT_EQ(deletedList.Item(2)->ImageIndex(), kImageDeletedFile);
    EXPECT_EQ(deletedList.Item(2)->SubItem(3), "good");

    auto* file = dynamic_cast<TFATFile*>(list.Item(0)->Data());
    ASSERT_NE(file, nullptr);
    file->Size = 77;
    file->FirstCluster = 9;
    file->UpdateListItem(*list.Item(0));
    EXPECT_EQ(list.Item(0)->SubItem(0), "77");
    EXPECT_EQ(list.Item(0)->SubItem(2), "9");
}

// The typed values behind each row: what the command line prints as JSON, never read back
// from the row's texts.
TEST_F(FolderViews, ListRowsComeFromTypedValues) {
    Build();
    MemoryList deletedList;
    drive->DeletedFolder->FillListView(deletedList, true);
    struct Case {
        std::string name;
        bool folder, deleted;
        std::uint32_t size, cluster;
        std::string condition;
    };
    const Case cases[] = {{"_LPHA", true, true, 0, 3, "good"}, {"Beta", true, false, 0, 2, ""},
                          {"_.TXT", false, true, 1, 7, "good"}};
    ASSERT_EQ(deletedList.Count(), std::size(cases));
    for (std::size_t i = 0; i < deletedList.Count(); ++i) {
        const ListItem& item = *deletedList.Item(i);
        const auto row = ListRowOf(*item.Data());
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Name, cases[i].name);
        EXPECT_EQ(row->Folder, cases[i].folder) << row->Name;
        EXPECT_EQ(row->Deleted, cases[i].deleted) << row->Name;
        EXPECT_EQ(row->Size, cases[i].size) << row->Name;
        EXPECT_EQ(row->Cluster, cases[i].cluster) << row->Name;
        EXPECT_EQ(row->Condition, cases[i].condition) << row->Name;
        // The row's texts are made from the same values.
        EXPECT_EQ(item.Caption(), row->Name);
        EXPECT_EQ(item.SubItem(2), std::to_string(row->Cluster));
        EXPECT_EQ(item.SubItem(4), row->Type);
    }
    // A size past what a text column could be read back as still comes out whole.
    auto* file = dynamic_cast<TFATFile*>(deletedList.Item(2)->Data());
    ASSERT_NE(file, nullptr);
    file->Size = 0xFFFFFFFFu;
    EXPECT_EQ(ListRowOf(*file)->Size, 0xFFFFFFFFu);
}

class ScriptedFind : public FindDialog {
public:
    std::string typed;
    bool start = true;
    int cancelAfter = -1;  // hits
    std::vector<FindHit> hits;
    int scanned = 0;
    bool hidden = false;
    bool Execute() override { return start; }
    std::string Mask() const override { return NormaliseFindMask(typed); }
    void SetScanning(const std::string&) override { ++scanned; }
    void AddHit(const FindHit& hit) override { hits.push_back(hit); }
    bool Cancelled() const override { return cancelAfter >= 0 && int(hits.size()) >= cancelAfter; }
    void Hide() override { hidden = true; }
};

TEST(FindMask, Normalised) {
    EXPECT_EQ(NormaliseFindMask(""), "*");
    EXPECT_EQ(NormaliseFindMask("NOTE"), "*NOTE*");
    EXPECT_EQ(NormaliseFindMask("*"), "*");
    EXPECT_EQ(NormaliseFindMask("NO*"), "*NO*");
    EXPECT_EQ(NormaliseFindMask("*.TXT"), "*.TXT");
}

TEST_F(FolderViews, FindWalksDeletedLostAndRoot) {
    Build();
    ScriptedFind dialog;
    tarvik::test::Engine().Find = &dialog;
    struct Case {
        std::string typed;
        std::vector<std::string> hits;
    } cases[] = {
        // In Deleted only deleted folders match, so Beta is found once (in Root).
        {"", {"_LPHA", "_.TXT", "Beta", "INNER", "b.txt", "A.TXT"}},
        {"*.txt", {"_.TXT", "b.txt", "A.TXT"}},
        {"b", {"Beta", "b.txt"}},
        {"nothing", {}},
    };
    for (const auto& c : cases) {
        dialog.typed = c.typed;
        dialog.hits.clear();
        ASSERT_TRUE(drive->Find());
        std::vector<std::string> names;
        for (const auto& h : dialog.hits) names.push_back(h.Name);
        EXPECT_EQ(names, c.hits) << c.typed;
        ASSERT_NE(drive->SearchedFolder->Children, nullptr);
        EXPECT_EQ(drive->SearchedFolder->Children->size(), c.hits.size());
        for (const auto& item : *drive->SearchedFolder->Children) {
            if (auto* f = dynamic_cast<TFATFile*>(item.get())) {
                EXPECT_EQ(f->Parent, drive->SearchedFolder.get());
            }
            if (auto* d = dynamic_cast<TFATDirectory*>(item.get())) {
                EXPECT_EQ(d->Children, nullptr);
            }
        }
    }
    EXPECT_TRUE(dialog.hidden);

    dialog.typed = "";
    dialog.cancelAfter = 2;
    dialog.hits.clear();
    ASSERT_TRUE(drive->Find());
    EXPECT_EQ(dialog.hits.size(), 2u);  // the hits so far stay

    dialog.start = false;
    EXPECT_FALSE(drive->Find());
    EXPECT_EQ(drive->SearchedFolder->Children->size(), 2u);  // a cancelled dialog keeps the results
    tarvik::test::Engine().Find = nullptr;
}

}  // namespace
}  // namespace tarvik::test
