#include "ntfs/Attributes.h"

#include "util/ByteView.h"

namespace tarvik::ntfs {

std::vector<std::uint8_t> FindAttribute(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                        bool skipDosNames) {
    const auto found = AttributeIn(buffer, type, skipDosNames);
    return {found.begin(), found.end()};
}

std::span<const std::uint8_t> AttributeIn(std::span<const std::uint8_t> buffer, std::uint32_t type, bool skipDosNames) {
    const ByteView view(buffer);
    // Offsets within a record are 16-bit, and every step moves forward, so the walk ends.
    std::size_t at = view.hasAscii(0, "FILE") ? view.u16or0(kRecordFirstAttribute) : 0;
    while (view.contains(at, 8)) {
        const std::uint32_t found = *view.u32le(at + attr::kType);
        const std::uint32_t length = *view.u32le(at + attr::kLength);
        if (found == atEnd || length == 0) break;
        if (found == type) {
            const ByteView attribute = view.sub(at, length);
            const std::uint8_t nameSpace = attribute.u8or0(0x59);
            const bool dosOnly = skipDosNames && type == atFileName && nameSpace != nsPosix &&
                                 nameSpace != nsWin32 && nameSpace != nsWin32AndDos;
            if (!dosOnly) return attribute.bytes();
        }
        if (length > buffer.size() - at) break;
        at += length;
    }
    return {};
}

}  // namespace tarvik::ntfs
