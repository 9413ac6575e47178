#include "fat/FatItems.h"

namespace tarvik {

void TFATDirectory::CopyTo(TCustomDirectory& Target) const {
    TCustomDirectory::CopyTo(Target);
    if (auto* fat = dynamic_cast<TFATDirectory*>(&Target)) {
        fat->FirstCluster = FirstCluster;
        fat->FirstSector = FirstSector;
        fat->Time = Time;
        fat->Date = Date;
    }
}

std::string TFATDirectory::GetPath(const TCustomDirectory*) const { return Name; }
bool TFATDirectory::SetName(const std::string&) { return false; }
void TFATDirectory::ExpandNode(TreeSink&, TreeNode*, bool) {}
void TFATDirectory::UpdateListItem(ListItem&) {}
void TFATDirectory::FillListView(ListSink&, bool) {}
std::int32_t TFATDirectory::CompareItems(ListItem&, ListItem&, std::uint32_t) { return 0; }
bool TFATDirectory::HasChildFolders() { return false; }

void TFATFile::CopyTo(TCustomFile& Target) const {
    TCustomFile::CopyTo(Target);
    if (auto* fat = dynamic_cast<TFATFile*>(&Target)) {
        fat->Attributes = Attributes;
        fat->FirstCluster = FirstCluster;
        fat->Time = Time;
        fat->Date = Date;
        fat->Size = Size;
    }
}

bool TFATFile::SetName(const std::string&) { return false; }
std::string TFATFile::GetPath(const TCustomDirectory*) const { return Name; }
void TFATFile::UpdateListItem(ListItem&) {}

}  // namespace tarvik
