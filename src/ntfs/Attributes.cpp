/*
 * Finds the first attribute of a given type in an MFT record or in a run of attributes.
 * AttributeIn does the one search through ForEachAttribute; FindAttribute copies its bytes, and
 * FindAttributeAt turns its place into an offset.
 */
#include "ntfs/Attributes.h"

#include "util/ByteView.h"

namespace tarvik::ntfs {

std::vector<std::uint8_t> FindAttribute(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                        bool skipDosNames) {
    const auto found = AttributeIn(buffer, type, skipDosNames);
    return {found.begin(), found.end()};
}

std::span<const std::uint8_t> AttributeIn(std::span<const std::uint8_t> buffer, std::uint32_t type, bool skipDosNames) {
    std::span<const std::uint8_t> found;
    ForEachAttribute(buffer, [&](std::uint32_t kind, const ByteView& attribute) {
        // Returning true keeps the walk going. The DOS-only test runs only when file name
        // attributes are wanted.
        if (kind != type || (skipDosNames && type == atFileName && IsDosOnlyName(attribute))) return true;
        found = attribute.bytes();
        return false;
    });
    return found;
}

bool IsDosOnlyName(const ByteView& fileNameAttribute) {
    // Any value other than the three listed counts as DOS-only, so unknown name spaces are skipped
    // too.
    const std::uint8_t nameSpace = fileNameAttribute.u8or0(0x59);
    return nameSpace != nsPosix && nameSpace != nsWin32 && nameSpace != nsWin32AndDos;
}

std::optional<std::size_t> FindAttributeAt(std::span<const std::uint8_t> buffer, std::uint32_t type,
                                           bool skipDosNames) {
    const auto found = AttributeIn(buffer, type, skipDosNames);
    // The match is a span into buffer, so the pointer difference is its offset from the record's
    // start.
    if (found.empty()) return std::nullopt;
    return static_cast<std::size_t>(found.data() - buffer.data());
}

}  // namespace tarvik::ntfs
