#include "fat/FatBootRecord.h"

#include "util/FatBootForm.h"

namespace tarvik::fat {

namespace {

constexpr std::size_t kLabelBytes = 11;
constexpr std::size_t kLabelFat16 = 43;
constexpr std::size_t kLabelFat32 = 71;

std::uint8_t typeForClusterCount(std::uint32_t count) {
    if (count < kFirstFat16ClusterCount) return ftFat12;
    if (count < kFirstFat32ClusterCount) return ftFat16;
    return ftFat32;
}

}  // namespace

std::string LabelOf(ByteView record, std::size_t at) {
    std::string label;
    for (std::size_t i = 0; i < kLabelBytes; ++i) {
        const auto byte = record.u8(at + i);
        if (!byte || *byte == 0) break;
        label.push_back(static_cast<char>(*byte));
    }
    return label;
}

std::string NoticePositionText(const BootNotice& Notice) {
    if (!Notice.at) return {};
    return "sector " + std::to_string(*Notice.at / kFatSectorBytes) + ", byte " +
           std::to_string(*Notice.at % kFatSectorBytes) + ": ";
}

BootDecode DecodeFatBootRecord(ByteView r, std::uint8_t knownType) {
    BootDecode d;
    FatLayout& L = d.layout;
    L.BytesPerSector = r.u16or0(11);
    L.SectorsPerCluster = r.u8or0(13);
    L.ReservedSectors = r.u16or0(14);
    L.NumberOfFats = r.u8or0(16);
    L.RootEntries = r.u16or0(17);
    // Each refusal names the field that made the layout impossible.
    const auto fail = [&d, &r](std::size_t field) {
        d.failure = BootFailure::BadParameters;
        d.notices.push_back({true, kBadParametersText, r.diskOffset(field)});
        return d;
    };

    if (L.BytesPerSector == 0) return fail(11);
    L.RootDirSectors = static_cast<std::uint16_t>((std::uint32_t(L.RootEntries) * 32 + L.BytesPerSector - 1) /
                                                  L.BytesPerSector);
    const std::uint16_t fat16 = r.u16or0(22);
    L.FatSize = fat16 != 0 ? fat16 : r.u32or0(36);
    // Sizes beyond 32 bits cannot be addressed with 32-bit sector numbers: refused, not wrapped.
    const std::uint64_t fatArea = std::uint64_t(L.FatSize) * L.NumberOfFats;
    if (fatArea > UINT32_MAX) return fail(fat16 != 0 ? 22 : 36);
    L.FatAreaSize = static_cast<std::uint32_t>(fatArea);
    const std::uint64_t firstData = fatArea + L.ReservedSectors + L.RootDirSectors;
    if (firstData > UINT32_MAX) return fail(fat16 != 0 ? 22 : 36);
    L.FirstDataSector = static_cast<std::uint32_t>(firstData);
    const std::uint16_t total16 = r.u16or0(19);
    L.TotalSectors = total16 != 0 ? total16 : r.u32or0(32);
    // A data area that starts past the end would wrap into billions of clusters.
    if (L.FirstDataSector > L.TotalSectors) return fail(total16 != 0 ? 19 : 32);
    L.DataSectors = L.TotalSectors - L.FirstDataSector;
    if (L.SectorsPerCluster == 0) return fail(13);
    L.ClusterCount = L.DataSectors / L.SectorsPerCluster;
    L.FatType = knownType != ftNone ? knownType
                : HasFat32Form(r)     ? std::uint8_t(ftFat32)
                                      : typeForClusterCount(L.ClusterCount);

    L.BytesPerCluster = std::uint32_t(L.BytesPerSector) * L.SectorsPerCluster;
    if (L.BytesPerCluster > 32768)
        d.notices.push_back({false,
                             "bad parameter in boot sector: bytes per cluster (" + std::to_string(L.BytesPerCluster) +
                                 ") > 32768 !",
                             r.diskOffset(13)});
    const std::uint32_t rootCluster = r.u32or0(44);
    if (L.FatType == ftFat32) {
        if (rootCluster > L.ClusterCount + std::uint64_t(1))
            d.notices.push_back({false,
                                 "bad parameter in boot sector: root directory cluster (" +
                                     std::to_string(rootCluster) + ") > count of clusters !",
                                 r.diskOffset(44)});
        else if (rootCluster < 2)
            d.notices.push_back({false,
                                 "bad parameter in boot sector: root directory cluster (" +
                                     std::to_string(rootCluster) + ") < 2 !",
                                 r.diskOffset(44)});
        L.RootSector = L.ClusterToSector(rootCluster);
        L.RootCluster = rootCluster;
    } else {
        L.RootSector = L.FatAreaSize + L.ReservedSectors;
        L.RootCluster = 0;
    }
    L.Label = LabelOf(r, L.FatType == ftFat32 ? kLabelFat32 : kLabelFat16);

    if (!IsFatSectorSize(L.BytesPerSector)) {
        d.failure = BootFailure::SectorSize;
        d.notices.push_back({true,
                             "bad parameter in boot sector: bytes per sector (" + std::to_string(L.BytesPerSector) +
                                 ") is not 512, 1024, 2048 or 4096 !",
                             r.diskOffset(11)});
    }
    return d;
}

}  // namespace tarvik::fat
