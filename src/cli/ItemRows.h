// A row of a FAT folder's list as ls prints it: a text line (size, date, cluster,
// condition, path, type) or a JSON object (path, name, kind, size, modified, cluster,
// condition, extension, type_name, deleted). The lost command adds found_as to both.
#pragma once

#include "fat/ListRow.h"

#include <nlohmann/json.hpp>

#include <string>

namespace tarvik::cli {

nlohmann::ordered_json RowJson(const TListRow& row, const std::string& prefix);
std::string RowText(const TListRow& row, const std::string& prefix);

}  // namespace tarvik::cli
