// MFT records: fixups for record and sector sizes taken from the input, then the attribute
// walk, the deleted-file rule and the rows of named streams, data runs, the verdict on a data attribute's fields (flags,
// compression unit, runs), attribute lists and the MFT's own layout.
#include "FuzzSupport.h"
#include "ntfs/AttributeList.h"
#include "ntfs/Attributes.h"
#include "ntfs/DataRuns.h"
#include "ntfs/DeletedFile.h"
#include "ntfs/Fixups.h"
#include "ntfs/MftLayout.h"
#include "ntfs/Recoverability.h"
#include "ntfs/StreamRows.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::ntfs;
    if (size < 2) return 0;
    TNtfsGeometry geometry;
    geometry.RecordSize = 512u << (data[0] % 5);       // 512 .. 8 KiB
    geometry.BytesPerSector = 512u << (data[1] % 4);   // 512 .. 4 KiB
    geometry.BytesPerCluster = geometry.BytesPerSector << (data[1] / 4 % 8);
    geometry.SectorsPerCluster = static_cast<std::uint16_t>(geometry.BytesPerCluster / geometry.BytesPerSector);
    std::vector<std::uint8_t> record(data + 2, data + size);
    (void)ApplyFixups(record);
    if (const auto file = DecodeDeletedFile(record, 16, 0x4000)) (void)NamedStreamRows(record, *file);
    (void)DecodeMftLayout(record, geometry);
    constexpr std::uint32_t kAttributeList = 0x20;
    for (const std::uint32_t type : {std::uint32_t(atData), kAttributeList}) {
        const auto attribute = FindAttribute(record, type, false);
        const tarvik::ByteView view(attribute);
        (void)DecodeDataRuns(view);
        (void)DecodeAttributeList(view);
        if (type == atData) (void)AssessData(view, nullptr);
    }
    return 0;
}
