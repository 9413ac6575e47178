// What every subcommand prints the same way: JSON Lines, text dates, names from a disk in
// text output, and the file-system check of a source opened by the wrong command.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::cli {

// One object as a line of JSON Lines on standard output (invalid UTF-8 replaced).
void PrintJsonLine(const nlohmann::ordered_json& object);

// Text from a disk as a line of text output shows it: control characters as \xNN, so that
// a name cannot move the cursor, clear the screen or start a new line.
std::string PrintableText(const std::string& text);
void AppendPrintableText(std::string& out, std::string_view text);

// FAT stores wall-clock time: "2004-05-06 12:54:56" for text, "2004-05-06T12:54:56" for
// JSON (no zone); "" (null in JSON) when a field is out of range or there is no date.
std::string FatDateText(std::uint16_t time, std::uint16_t date);
std::string FatDateIso(std::uint16_t time, std::uint16_t date);

// NTFS stores UTC: "2004-05-06 12:54:56" (UTC) for text, "2004-05-06T12:54:56Z" for JSON;
// "" when the time cannot be shown.
std::string NtfsDateText(std::uint64_t fileTime);
std::string NtfsDateIso(std::uint64_t fileTime);

// A JSON string, or null for "".
nlohmann::ordered_json StringOrNull(const std::string& text);

// The extension of a name, dot included ("" without one), and the type name the desktop
// gives it: the two are separate keys of the JSON output.
std::string ExtensionOf(const std::string& name);
std::string TypeNameOf(const std::string& name, bool folder);

}  // namespace tarvik::cli
