/*
 * Collects, in one ForEachAttribute pass, spans for the first $STANDARD_INFORMATION, the first
 * non-DOS-only $FILE_NAME and the first unnamed $DATA, plus flags for named data and an attribute
 * list. The spans point into `record`, which must outlive the result.
 */
#include "ntfs/RecordAttributes.h"

#include "ntfs/AttributeList.h"
#include "ntfs/Attributes.h"

namespace tarvik::ntfs {

RecordAttributes AttributesOf(std::span<const std::uint8_t> record) {
    RecordAttributes found;
    ForEachAttribute(record, [&](std::uint32_t type, const ByteView& a) {
        switch (type) {
        case atStandardInformation:
            if (found.standardInformation.empty()) found.standardInformation = a.bytes();
            break;
        case atFileName:
            if (found.fileName.empty() && !IsDosOnlyName(a)) found.fileName = a.bytes();
            break;
        case atData:
            if (a.u8or0(attr::kNameLength) != 0) found.namedData = true;
            else if (found.unnamedData.empty()) found.unnamedData = a.bytes();
            break;
        case kAttributeListType: found.attributeList = true; break;
        default: break;
        }
        // Always continues, so every attribute is seen.
        return true;
    });
    return found;
}

}  // namespace tarvik::ntfs
