// What the browser's list shows of a folder on the FAT-family drives (FAT, exFAT): the same
// columns, and one row per child filled by the drive's own row texts.
#pragma once

#include "devices/CustomItems.h"

#include <functional>

namespace tarvik {

// Name, Size, Date modified, Cluster, Condition, Type.
void AddItemColumns(ListSink& ListView);

// Clears the list and adds a row for each child of Children, filled by FillRow, then sorts.
void FillItemRows(ListSink& ListView, const TItemList& Children, const std::function<void(ListItem&, TItem&)>& FillRow);

}  // namespace tarvik
