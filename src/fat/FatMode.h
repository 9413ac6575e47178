// How a walk follows a file's clusters (the FAT mode): consecutively (0), through FAT copy k
// (1 to the number of copies), or over the free clusters only, which skips every cluster the
// first FAT marks as taken, as a deleted file's clusters are read back between live ones.
// The choice lists of the windows show the modes in this order: "no FAT (consecutive)",
// "FAT 1" ... "FAT n", then "free clusters only".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

inline constexpr std::uint8_t kFatModeConsecutive = 0;
inline constexpr std::uint8_t kFatModeFreeClusters = 0xFF;

// A mode that reads links from a FAT copy (its copy index is Mode - 1).
inline bool FollowsFatCopy(std::uint8_t Mode) { return Mode != kFatModeConsecutive && Mode != kFatModeFreeClusters; }

// "no FAT (consecutive)", "FAT 1" ... "FAT Copies", and with FreeClusters "free clusters only".
std::vector<std::string> FatModeChoices(std::uint8_t Copies, bool FreeClusters);
// The mode of entry Index of that list; consecutive for an index the list does not have.
std::uint8_t FatModeOfChoice(std::size_t Index, std::uint8_t Copies, bool FreeClusters);
// The entry of the list that shows Mode; 0 (consecutive) for a mode it does not offer.
std::size_t ChoiceOfFatMode(std::uint8_t Mode, std::uint8_t Copies, bool FreeClusters);

}  // namespace tarvik
