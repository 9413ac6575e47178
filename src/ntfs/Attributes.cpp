#include "ntfs/Attributes.h"

#include "util/ByteView.h"

namespace tarvik::ntfs {

std::optional<std::size_t> FindAttributeAt(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                           bool skipDosNames) {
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
            if (!dosOnly) return at;
        }
        if (length > buffer.size() - at) break;
        at += length;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> FindAttribute(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                        bool skipDosNames) {
    const auto at = FindAttributeAt(buffer, type, skipDosNames);
    if (!at) return {};
    const ByteView view(buffer);
    const ByteView attribute = view.sub(*at, view.u32or0(*at + attr::kLength));
    return {attribute.bytes().begin(), attribute.bytes().end()};
}

}  // namespace tarvik::ntfs
