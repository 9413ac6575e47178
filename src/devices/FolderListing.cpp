/*
 * Sets up the browser's folder list: six fixed left-aligned columns, then one row per child, each
 * row tied to its item and filled by the caller's callback.
 */
#include "devices/FolderListing.h"

namespace tarvik {

void AddItemColumns(ListSink& ListView) {
    static constexpr struct {
        const char* caption;
        int width;
    } kColumns[] = {{"Name", 150}, {"Size", 60}, {"Date modified", 100}, {"Cluster", 60}, {"Condition", 60}, {"Type", 100}};
    for (const auto& c : kColumns) ListView.AddColumn(c.caption, c.width, ColumnAlignment::Left);
}

void FillItemRows(ListSink& ListView, const TItemList& Children, const std::function<void(ListItem&, TItem&)>& FillRow) {
    ListView.BeginListFill();
    ListView.BeginUpdate();
    for (const auto& child : Children) {
        // Rows start with empty text and the file image; a null row gets no callback.
        ListItem* row = ListView.AddItem("", kImageFile, child.get());
        if (row) FillRow(*row, *child);
    }
    ListView.Sort();
    ListView.EndUpdate();
    ListView.EndListFill();
}

}  // namespace tarvik
