/*
 * Converts between the FAT modes and their place in the dialogs' choice list: 0 is consecutive, 1
 * to Copies are the FAT copies, and Copies + 1 is free clusters only when that is offered.
 */
#include "fat/FatMode.h"

namespace tarvik {

std::vector<std::string> FatModeChoices(std::uint8_t Copies, bool FreeClusters) {
    std::vector<std::string> choices{"no FAT (consecutive)"};
    for (unsigned k = 1; k <= Copies; ++k) choices.push_back("FAT " + std::to_string(k));
    if (FreeClusters) choices.push_back("free clusters only");
    return choices;
}

TFatMode FatModeOfChoice(std::size_t Index, std::uint8_t Copies, bool FreeClusters) {
    if (Index >= 1 && Index <= Copies) return TFatMode::Copy(static_cast<std::uint8_t>(Index));
    // With Copies = 2 and free clusters offered, index 3 is free clusters and index 4 falls back
    // to consecutive.
    if (FreeClusters && Index == std::size_t(Copies) + 1) return TFatMode::FreeClusters();
    return TFatMode::Consecutive();
}

std::size_t ChoiceOfFatMode(TFatMode Mode, std::uint8_t Copies, bool FreeClusters) {
    if (Mode.IsFreeClusters()) return FreeClusters ? std::size_t(Copies) + 1 : 0;
    return Mode.FollowsFatCopy() && Mode.copy <= Copies ? Mode.copy : 0;
}

}  // namespace tarvik
