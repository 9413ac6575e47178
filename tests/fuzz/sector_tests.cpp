// The sector analyser's tests over any bytes: boot sector, folder entries, volume labels,
// media entries, FAT entries of each width and the FAT-sector test.
#include "FuzzSupport.h"
#include "fat/FatBootRecord.h"
#include "fat/SectorTests.h"

#include <array>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::fat;
    if (size < 8) return 0;
    const std::uint32_t dataSectors = data[0] | data[1] << 8 | data[2] << 16 | std::uint32_t(data[3]) << 24;
    const std::uint32_t index = data[4] | data[5] << 8;
    const auto buffer = tarvik::fuzz::bytes(data + 8, size - 8);
    (void)IsBootSector(buffer);
    (void)CheckDirectoryEntries(buffer, dataSectors, dataSectors / (1u + data[6]));
    (void)BufferHasSingleVolumeLabel(buffer);
    std::array<std::uint8_t, kDirEntryBytes> entry{};
    std::uint16_t at = 0;
    while (NextBufferEntry(buffer, entry, at)) (void)IsVolumeLabelEntry(entry);
    for (const std::uint8_t type : {std::uint8_t(ftFat12), std::uint8_t(ftFat16), std::uint8_t(ftFat32), data[7]}) {
        (void)IsMediaEntry(buffer, type);
        (void)GetBufferFatEntry(buffer, 7, index, type);
    }
    FatSectorMatch match;
    (void)IsFatSector(buffer, match);
    return 0;
}
