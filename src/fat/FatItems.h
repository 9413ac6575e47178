// The FAT file and folder items: the item model's classes with the directory entry's
// cluster, date and time. Reading folders, names and paths comes with the folder code;
// until then the view slots do nothing and the name slots refuse.
#pragma once

#include "devices/CustomItems.h"

#include <cstdint>
#include <string>

namespace tarvik {

class TFATDirectory : public TCustomDirectory {
public:
    std::uint32_t FirstCluster = 0;  // 0: addressed by sectors from FirstSector on
    std::uint32_t FirstSector = 0;
    std::uint16_t Time = 0;
    std::uint16_t Date = 0;

    void CopyTo(TCustomDirectory& Target) const override;
    std::string GetPath(const TCustomDirectory* RelativeTo) const override;
    bool SetName(const std::string& Name) override;
    void ExpandNode(TreeSink& Tree, TreeNode* Node, bool DeletedMode) override;
    void UpdateListItem(ListItem& Item) override;
    void FillListView(ListSink& ListView, bool DeletedMode) override;
    std::int32_t CompareItems(ListItem& Item1, ListItem& Item2, std::uint32_t Column) override;
    bool HasChildFolders() override;
};

class TFATFile : public TCustomFile {
public:
    std::uint8_t Attributes = 0;
    std::uint32_t FirstCluster = 0;
    std::uint16_t Time = 0;
    std::uint16_t Date = 0;

    // The base copy, then Attributes, FirstCluster, Time, Date and Size.
    void CopyTo(TCustomFile& Target) const override;
    bool SetName(const std::string& Name) override;
    std::string GetPath(const TCustomDirectory* RelativeTo) const override;
    void UpdateListItem(ListItem& Item) override;
};

}  // namespace tarvik
