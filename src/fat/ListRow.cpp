#include "fat/ListRow.h"

#include "diskio/Helpers.h"
#include "fat/DisplayName.h"
#include "fat/FatItems.h"
#include "ports/EngineContext.h"

namespace tarvik {

namespace {

// Attributes the type lookup is given: a folder, or an archive-flagged file.
constexpr std::uint32_t kFileTypeAttributes = 0x80;

// The desktop's names where the item's drive has a context that offers them.
std::string typeName(const TItem& item, const std::string& name, std::uint32_t attributes) {
    std::string type;
    GetShellTypeName(name, attributes, type, item.Drive ? &item.Drive->Context() : nullptr);
    return type;
}

}  // namespace

std::optional<TListRow> ListRowOf(const TItem& Item) {
    TListRow row;
    if (const auto* folder = FatFolderOf(&Item)) {
        row.Name = DisplayName(*folder);
        row.Folder = true;
        row.Deleted = (folder->ItemFlags & kItemDeleted) != 0;
        row.Time = folder->Time;
        row.Date = folder->Date;
        row.Cluster = folder->FirstCluster;
        row.Condition = ConditionText(folder->ItemFlags, folder->Condition);
        row.Type = typeName(Item, folder->Name, kAttrDirectory);
        return row;
    }
    if (const auto* file = FatFileOf(&Item)) {
        row.Name = DisplayName(*file);
        row.Deleted = (file->ItemFlags & kItemDeleted) != 0;
        row.Size = file->Size;
        row.Time = file->Time;
        row.Date = file->Date;
        row.Cluster = file->FirstCluster;
        row.Condition = ConditionText(file->ItemFlags, file->Condition);
        row.Type = typeName(Item, file->Name, kFileTypeAttributes);
        return row;
    }
    return std::nullopt;
}

}  // namespace tarvik
