// FAT entries of all three widths, at any entry number and place in the sector bytes (a
// FAT12 entry straddles a sector's end), and where an entry lies for any geometry.
#include "FuzzSupport.h"
#include "fat/FatBootRecord.h"
#include "fat/FatEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 8) return 0;
    const std::uint32_t n = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    const std::uint32_t within = data[4] | data[5] << 8;
    const std::uint32_t bytesPerSector = 1u << (data[6] % 16);
    const auto sectors = tarvik::fuzz::bytes(data + 8, size - 8);
    for (const std::uint8_t type : {tarvik::fat::ftFat12, tarvik::fat::ftFat16, tarvik::fat::ftFat32}) {
        (void)tarvik::fat::DecodeFatEntry(type, n, sectors, within);
        (void)tarvik::fat::LocateFatEntry(type, n, data[7], bytesPerSector, n ^ within, within);
    }
    return 0;
}
