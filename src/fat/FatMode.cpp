#include "fat/FatMode.h"

namespace tarvik {

std::vector<std::string> FatModeChoices(std::uint8_t Copies, bool FreeClusters) {
    std::vector<std::string> choices{"no FAT (consecutive)"};
    for (unsigned k = 1; k <= Copies; ++k) choices.push_back("FAT " + std::to_string(k));
    if (FreeClusters) choices.push_back("free clusters only");
    return choices;
}

std::uint8_t FatModeOfChoice(std::size_t Index, std::uint8_t Copies, bool FreeClusters) {
    if (Index >= 1 && Index <= Copies) return static_cast<std::uint8_t>(Index);
    if (FreeClusters && Index == std::size_t(Copies) + 1) return kFatModeFreeClusters;
    return kFatModeConsecutive;
}

std::size_t ChoiceOfFatMode(std::uint8_t Mode, std::uint8_t Copies, bool FreeClusters) {
    if (Mode == kFatModeFreeClusters) return FreeClusters ? std::size_t(Copies) + 1 : 0;
    return Mode <= Copies ? Mode : 0;
}

}  // namespace tarvik
