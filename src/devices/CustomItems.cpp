#include "devices/CustomItems.h"

namespace tarvik {

void TCustomFile::CopyTo(TCustomFile& Target) const {
    Target.Name = Name;
    Target.Drive = Drive;
    Target.ItemFlags = ItemFlags;
    Target.Condition = Condition;
    Target.Parent = Parent;
}

TCustomDirectory::~TCustomDirectory() {
    if (Children && Children.use_count() == 1) ClearChildren();
    Children.reset();
}

void TCustomDirectory::CopyTo(TCustomDirectory& Target) const {
    Target.Name = Name;
    Target.Drive = Drive;
    Target.Expanded = Expanded;
    Target.ItemFlags = ItemFlags;
    Target.Condition = Condition;
    Target.Children = Children;
    Target.Parent = Parent;
}

void TCustomDirectory::ClearChildren() {
    if (!Children) return;
    // Moved out first: a child's destructor must not see a half-emptied list.
    TItemList doomed;
    doomed.swap(*Children);
    doomed.clear();
}

void TCustomDirectory::ForgetChildren() {
    ClearChildren();
    Children.reset();
}

}  // namespace tarvik
