// One row of a FAT folder's list as typed values, before any text is made of them: the
// browser's columns show them as text, the command line prints them as JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik {

class TItem;

struct TListRow {
    std::string Name;  // as shown and saved (DisplayName)
    bool Folder = false;
    bool Deleted = false;
    std::uint32_t Size = 0;  // files only
    std::uint16_t Time = 0;  // FAT write time and date of the entry
    std::uint16_t Date = 0;
    std::uint32_t Cluster = 0;
    std::string Condition;  // "good", "poor", "label with data" or "" (ConditionText)
    std::string Type;       // the type name the desktop gives the name
};

// The row of a FAT file or folder; nullopt for other items.
std::optional<TListRow> ListRowOf(const TItem& Item);

}  // namespace tarvik
