/*
 * Holds what the item classes share: copying the fields common to files and folders, and a
 * folder's handling of its child list. CopyTo makes a copy share the source's Children list, so a
 * child is freed only when the last folder holding the list is destroyed, or when ClearChildren is
 * called.
 */
#include "devices/CustomItems.h"

#include "devices/Device.h"

namespace tarvik {

void TItem::CopyItemTo(TItem& Target) const {
    Target.Name = Name;
    Target.Drive = Drive;
    Target.ItemFlags = ItemFlags;
    Target.Condition = Condition;
    Target.Parent = Parent;
}

void TCustomFile::CopyTo(TCustomFile& Target) const { CopyItemTo(Target); }

const std::string& TCustomDrive::OpenFailure() const {
    // A function-local static, so the returned reference stays valid after the call returns.
    static const std::string none;
    return none;
}

TCustomDirectory::~TCustomDirectory() {
    if (Children && Children.use_count() == 1) ClearChildren();
    Children.reset();
}

void TCustomDirectory::CopyTo(TCustomDirectory& Target) const {
    CopyItemTo(Target);
    Target.Expanded = Expanded;
    // Shares the list itself rather than copying the children.
    Target.Children = Children;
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

EngineContext& TCustomDrive::Context() const { return Device->Context(); }

}  // namespace tarvik
