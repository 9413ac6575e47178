// DisplayName: the name of an item as it is shown and as it is saved, with the deleted
// marker of a deleted 8.3 name replaced by the text the options choose ("_" by default), which
// ApplyOptions puts into the engine context the item's drive carries.
#pragma once

#include <string>
#include <string_view>

namespace tarvik {

class TItem;

// Name with its first deleted marker replaced by Marker. Names are UTF-8, so the marker is a
// byte 0xE5 that does not begin a valid UTF-8 sequence (a CJK character's lead byte 0xE5 is
// left alone).
std::string DisplayName(std::string_view Name, std::string_view Marker);

// The item's name with the marker text of its drive's engine context; an item without a
// drive device shows the default "_".
std::string DisplayName(const TItem& Item);

}  // namespace tarvik
