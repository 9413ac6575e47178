#include "cli/ItemRows.h"

#include "cli/Output.h"

#include <cstdio>

namespace tarvik::cli {

nlohmann::ordered_json RowJson(const TListRow& row, const std::string& prefix,
                               std::optional<std::uint8_t> recoverable) {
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
        {"recoverable", recoverable ? nlohmann::ordered_json(*recoverable) : nlohmann::ordered_json(nullptr)},
    };
}

std::string RowText(const TListRow& row, const std::string& prefix, std::optional<std::uint8_t> recoverable) {
    const std::string size = row.Folder ? "" : std::to_string(row.Size);
    const std::string date = FatDateText(row.Time, row.Date);
    const std::string percent = recoverable ? std::to_string(*recoverable) + "%" : "";
    char columns[160];
    std::snprintf(columns, sizeof columns, "%10s  %-19s  %9u  %-4s %4s  ", size.c_str(), date.empty() ? "-" : date.c_str(),
                  row.Cluster, row.Condition.c_str(), percent.c_str());
    return columns + PrintableText(prefix + row.Name) + (row.Folder ? "/" : "") + "  [" + PrintableText(row.Type) + "]";
}

std::string RowHeader() {
    // The condition and the free share share the nine characters of "%-4s %4s".
    char columns[160];
    std::snprintf(columns, sizeof columns, "%10s  %-19s  %9s  %-9s  %s", "SIZE", "MODIFIED", "CLUSTER", "CONDITION",
                  "NAME  [TYPE]");
    return columns;
}

}  // namespace tarvik::cli
