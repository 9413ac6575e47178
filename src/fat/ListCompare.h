// The order of the browser's list rows within one kind (folders, files): by the text of the
// sort column. Pure, so that the rules are tested on texts alone.
//
// Column | Compared as
// 0 Name, 4 Condition, 5 Type | text in natural order: letters alphabetically, runs of digits
//                             | by their value ("cluster 3" before "cluster 2786"); then lower
//                             | case before upper case
// 1 Size, 3 Cluster           | unsigned numbers of the leading digits; empty counts as 0
// 2 Date modified             | the date of "DD.MM.YYYY HH:MM"; time ignored; equal when either
//                             | text holds no valid date
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik::fat {

std::int32_t CompareColumnTexts(std::uint32_t Column, std::string_view A, std::string_view B);

// Days since 1.1.0001 of the "DD.MM.YYYY" at the start of Text; nothing when invalid.
std::optional<std::int64_t> ListDateDays(std::string_view Text);

// Alphabetical, then lower case before upper case, then by bytes: the order of the
// platform's word sort for the names the list shows.
std::int32_t CompareTextsAlphabetically(std::string_view A, std::string_view B);

// As CompareTextsAlphabetically, but a run of digits against a run of digits compares by the
// number it writes: "file9" before "file10", "cluster 3" before "cluster 2786". Texts that
// differ only in leading zeros or letter case fall back to the alphabetical order.
std::int32_t CompareTextsNaturally(std::string_view A, std::string_view B);

}  // namespace tarvik::fat
