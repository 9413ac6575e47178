/*
 * Decodes the first 90 bytes of a FAT boot sector into a FatLayout, a failure state and the
 * notices a drive shows. DecodeFatBootRecord reads the raw fields, then derives root-folder
 * sectors, FAT area, first data sector, data sectors and cluster count in that order, each from
 * the ones before. A zero divisor or a sum past 32 bits stops it with BadParameters, keeping the
 * fields already set. Other doubtful values add notices without stopping the decode. LabelOf and
 * DecodeBootTexts give the label and OEM name.
 */
#include "fat/FatBootRecord.h"

#include "util/FatBootForm.h"
#include "util/DiskPosition.h"
#include "util/FatBootLayout.h"
#include "util/Utf.h"

namespace tarvik::fat {

namespace {

// With 4,084 clusters the type is FAT12, with 4,085 FAT16, with 65,525 or more FAT32.
std::uint8_t typeForClusterCount(std::uint32_t count) {
    if (count < kFirstFat16ClusterCount) return ftFat12;
    if (count < kFirstFat32ClusterCount) return ftFat16;
    return ftFat32;
}

}  // namespace

std::string LabelOf(ByteView record, std::size_t at) {
    std::string label;
    for (std::size_t i = 0; i < fatboot::kLabel16.size; ++i) {
        const auto byte = record.u8(at + i);
        // A byte the view cannot supply ends the label like a zero byte does, so a short record
        // gives a short label.
        if (!byte || *byte == 0) break;
        label.push_back(static_cast<char>(*byte));
    }
    return label;
}

std::string NoticePositionText(const BootNotice& Notice, std::uint32_t SectorBytes) {
    // A notice with no disk position gets an empty prefix.
    return Notice.at ? DiskPositionPrefix(*Notice.at, SectorBytes) : std::string();
}

BootTexts DecodeBootTexts(ByteView r, std::uint8_t fatType) {
    const auto text = [&r](fatboot::Field field) { return cp437ToUtf8(r.sub(field.at, field.size).bytes()); };
    return {text(fatboot::kOemName), text(fatType == ftFat32 ? fatboot::kLabel32 : fatboot::kLabel16)};
}

BootDecode DecodeFatBootRecord(ByteView r, std::uint8_t knownType) {
    BootDecode d;
    FatLayout& L = d.layout;
    L.BytesPerSector = r.u16or0(fatboot::kBytesPerSector.at);
    L.SectorsPerCluster = r.u8or0(fatboot::kSectorsPerCluster.at);
    L.ReservedSectors = r.u16or0(fatboot::kReservedSectors.at);
    L.NumberOfFats = r.u8or0(fatboot::kNumberOfFats.at);
    L.RootEntries = r.u16or0(fatboot::kRootEntries.at);
    // Each refusal names the field that made the layout impossible.
    const auto fail = [&d, &r](fatboot::Field field) {
        d.failure = BootFailure::BadParameters;
        d.notices.push_back({true, kBadParametersText, r.diskOffset(field.at)});
        // The layout is returned as far as it was computed; later fields keep their zero defaults.
        return d;
    };

    if (L.BytesPerSector == 0) return fail(fatboot::kBytesPerSector);
    // Rounded up: 100 entries x 32 = 3,200 bytes give (3,200 + 511) / 512 = 7 sectors; 512 entries
    // give exactly 32.
    L.RootDirSectors = static_cast<std::uint16_t>((std::uint32_t(L.RootEntries) * 32 + L.BytesPerSector - 1) /
                                                  L.BytesPerSector);
    const std::uint16_t fat16 = r.u16or0(fatboot::kFatSize16.at);
    // The FAT32 form leaves the 16-bit size at 0 and holds the size in the 32-bit field.
    L.FatSize = fat16 != 0 ? fat16 : r.u32or0(fatboot::kFatSize32.at);
    // Sizes beyond 32 bits cannot be addressed with 32-bit sector numbers: refused, not wrapped.
    const std::uint64_t fatArea = std::uint64_t(L.FatSize) * L.NumberOfFats;
    if (fatArea > UINT32_MAX) return fail(fat16 != 0 ? fatboot::kFatSize16 : fatboot::kFatSize32);
    L.FatAreaSize = static_cast<std::uint32_t>(fatArea);
    const std::uint64_t firstData = fatArea + L.ReservedSectors + L.RootDirSectors;
    if (firstData > UINT32_MAX) return fail(fat16 != 0 ? fatboot::kFatSize16 : fatboot::kFatSize32);
    L.FirstDataSector = static_cast<std::uint32_t>(firstData);
    const std::uint16_t total16 = r.u16or0(fatboot::kTotalSectors16.at);
    L.TotalSectors = total16 != 0 ? total16 : r.u32or0(fatboot::kTotalSectors32.at);
    // A data area that starts past the end would wrap into billions of clusters.
    if (L.FirstDataSector > L.TotalSectors) return fail(total16 != 0 ? fatboot::kTotalSectors16 : fatboot::kTotalSectors32);
    // Cannot wrap, since the check above ensures FirstDataSector <= TotalSectors.
    L.DataSectors = L.TotalSectors - L.FirstDataSector;
    if (L.SectorsPerCluster == 0) return fail(fatboot::kSectorsPerCluster);
    // For example, 1,000,000 data sectors at 8 sectors per cluster give 125,000 clusters; the
    // remainder sectors are not counted.
    L.ClusterCount = L.DataSectors / L.SectorsPerCluster;
    // A type the caller already knows wins; otherwise the FAT32 form decides, and only then the
    // cluster count.
    L.FatType = knownType != ftNone ? knownType
                : HasFat32Form(r)     ? std::uint8_t(ftFat32)
                                      : typeForClusterCount(L.ClusterCount);

    L.BytesPerCluster = std::uint32_t(L.BytesPerSector) * L.SectorsPerCluster;
    // Only an information notice (error false); the layout is still accepted.
    if (L.BytesPerCluster > 32768)
        d.notices.push_back({false,
                             "bad parameter in boot sector: bytes per cluster (" + std::to_string(L.BytesPerCluster) +
                                 ") > 32768 !",
                             r.diskOffset(fatboot::kSectorsPerCluster.at)});
    const std::uint32_t rootCluster = r.u32or0(fatboot::kRootCluster.at);
    if (L.FatType == ftFat32) {
        // Compared in 64 bits so that ClusterCount + 1 cannot wrap. These notices do not stop the
        // decode: RootSector is still derived from the field by ClusterToSector, which checks no
        // range.
        if (rootCluster > L.ClusterCount + std::uint64_t(1))
            d.notices.push_back({false,
                                 "bad parameter in boot sector: root directory cluster (" +
                                     std::to_string(rootCluster) + ") > count of clusters !",
                                 r.diskOffset(fatboot::kRootCluster.at)});
        else if (rootCluster < 2)
            d.notices.push_back({false,
                                 "bad parameter in boot sector: root directory cluster (" +
                                     std::to_string(rootCluster) + ") < 2 !",
                                 r.diskOffset(fatboot::kRootCluster.at)});
        L.RootSector = L.ClusterToSector(rootCluster);
        L.RootCluster = rootCluster;
    } else {
        // Without a root cluster, the root folder lies right after the reserved sectors and the
        // FATs, in the volume's own sectors.
        L.RootSector = L.FatAreaSize + L.ReservedSectors;
        L.RootCluster = 0;
    }
    L.Label = LabelOf(r, L.FatType == ftFat32 ? fatboot::kLabel32.at : fatboot::kLabel16.at);

    // Checked last, so a refused sector size still leaves a complete layout beside the SectorSize
    // failure.
    if (!IsFatSectorSize(L.BytesPerSector)) {
        d.failure = BootFailure::SectorSize;
        d.notices.push_back({true,
                             "bad parameter in boot sector: bytes per sector (" + std::to_string(L.BytesPerSector) +
                                 ") is not 512, 1024, 2048 or 4096 !",
                             r.diskOffset(fatboot::kBytesPerSector.at)});
    }
    return d;
}

}  // namespace tarvik::fat
