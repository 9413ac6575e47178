#include "cli/ItemRows.h"

#include "cli/Output.h"

#include <cstdio>

namespace tarvik::cli {

nlohmann::ordered_json RowJson(const TListRow& row, const std::string& prefix) {
    return {
        {"path", prefix + row.Name},
        {"name", row.Name},
        {"kind", row.Folder ? "folder" : "file"},
        {"size", row.Size},
        {"modified", StringOrNull(FatDateIso(row.Time, row.Date))},
        {"cluster", row.Cluster},
        {"condition", StringOrNull(row.Condition)},
        {"extension", row.Folder ? std::string() : ExtensionOf(row.Name)},
        {"type_name", row.Type},
        {"deleted", row.Deleted},
    };
}

std::string RowText(const TListRow& row, const std::string& prefix) {
    const std::string size = row.Folder ? "" : std::to_string(row.Size);
    const std::string date = FatDateText(row.Time, row.Date);
    char columns[128];
    std::snprintf(columns, sizeof columns, "%10s  %-19s  %9u  %-4s  ", size.c_str(), date.empty() ? "-" : date.c_str(),
                  row.Cluster, row.Condition.c_str());
    return columns + PrintableText(prefix + row.Name) + (row.Folder ? "/" : "") + "  [" + PrintableText(row.Type) + "]";
}

}  // namespace tarvik::cli
