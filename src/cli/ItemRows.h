// A row of a FAT folder's list as ls prints it: a text line (size, date, cluster,
// condition and the share of a deleted file's clusters still free, path, type) or a JSON
// object (path, name, kind, size, modified, cluster, condition, extension, type_name,
// deleted, recoverable). The lost command adds found_as to both.
#pragma once

#include "fat/ListRow.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tarvik::cli {

// recoverable: the share (0-100) of a deleted file's clusters that the FAT marks free; none
// for folders, live and lost items.
nlohmann::ordered_json RowJson(const TListRow& row, const std::string& prefix,
                               std::optional<std::uint8_t> recoverable = std::nullopt);
std::string RowText(const TListRow& row, const std::string& prefix,
                    std::optional<std::uint8_t> recoverable = std::nullopt);
// The column names over RowText's columns, for a person at a terminal (a pipe gets the rows
// alone, as from drives and ntfs-scan).
std::string RowHeader();

}  // namespace tarvik::cli
