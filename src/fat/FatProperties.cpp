// The properties dialog's values of FAT items, and a FAT file's bytes for the viewer.
#include "fat/DisplayName.h"
#include "fat/FatDrive.h"
#include "fat/FatFileBytes.h"
#include "fat/FatItems.h"
#include "fat/Recoverable.h"

namespace tarvik {

std::optional<ItemProperties> TFATFile::Properties() {
    ItemProperties p;
    p.Name = DisplayName(*this);
    p.Size = Size;
    p.FirstCluster = FirstCluster;
    // Only a deleted file gets the two recoverable shares, one for reading its clusters
    // consecutively and one for reading free clusters only; a file without a drive gets neither.
    if (auto* drive = FatDrive(); drive && (ItemFlags & kItemDeleted) != 0) {
        p.RecoverableConsecutive = RecoverableShare(*drive, *this, TFatMode::Consecutive());
        p.RecoverableFree = RecoverableShare(*drive, *this, TFatMode::FreeClusters());
    }
    return p;
}

void TFATFile::ApplyProperties(const ItemProperties& Edited, ListItem& Row) {
    SetName(Edited.Name);
    // A size left out of the edit keeps the old one, and the first cluster is taken as entered.
    Size = static_cast<std::uint32_t>(Edited.Size.value_or(Size));
    FirstCluster = Edited.FirstCluster;
    UpdateListItem(Row);
}

std::unique_ptr<FileBytes> TFATFile::OpenBytes(TFatMode FatMode) {
    auto* drive = FatDrive();
    if (!drive) return nullptr;
    // Null when the file has no drive; otherwise the viewer reads the file's bytes by the given
    // mode.
    return std::make_unique<FatFileBytes>(*drive, FatMode, Size, FirstCluster);
}

std::optional<ItemProperties> TFATDirectory::Properties() {
    ItemProperties p;
    p.Name = DisplayName(*this);
    p.FirstCluster = FirstCluster;
    return p;
}

void TFATDirectory::ApplyProperties(const ItemProperties& Edited, ListItem& Row) {
    SetName(Edited.Name);
    FirstCluster = Edited.FirstCluster;
    UpdateListItem(Row);
}

}  // namespace tarvik
