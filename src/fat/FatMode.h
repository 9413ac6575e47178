// The FAT modes (devices/FatModeType.h) as the windows and dialogs offer them. The choice
// lists show the modes in this order: "no FAT (consecutive)", "FAT 1" ... "FAT n", then
// "free clusters only".
#pragma once

#include "devices/FatModeType.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik {

// "no FAT (consecutive)", "FAT 1" ... "FAT Copies", and with FreeClusters "free clusters only".
std::vector<std::string> FatModeChoices(std::uint8_t Copies, bool FreeClusters);
// The mode of entry Index of that list; consecutive for an index the list does not have.
TFatMode FatModeOfChoice(std::size_t Index, std::uint8_t Copies, bool FreeClusters);
// The entry of the list that shows Mode; 0 (consecutive) for a mode it does not offer.
std::size_t ChoiceOfFatMode(TFatMode Mode, std::uint8_t Copies, bool FreeClusters);

}  // namespace tarvik
