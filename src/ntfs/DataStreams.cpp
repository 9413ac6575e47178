/*
 * Finds a record's $DATA attributes, unnamed or named, by walking its attributes through
 * ForEachAttribute. Each lookup has two forms: a span into the record, which is only valid as long
 * as the record buffer is, and a copying form built on it.
 */
#include "ntfs/DataStreams.h"

#include "ntfs/Attributes.h"
#include "util/ByteView.h"
#include "util/Utf.h"

namespace tarvik::ntfs {

namespace {

// Calls visit(attribute) for each data attribute of the record, in order, until it returns
// false.
template <class Visit>
void forEachData(std::span<const std::uint8_t> record, Visit visit) {
    // Other attribute types return true and so keep the walk going; only data attributes reach
    // visit.
    ForEachAttribute(record, [&](std::uint32_t type, const ByteView& a) { return type != atData || visit(a); });
}

std::string nameOf(const ByteView& attribute) {
    const std::size_t units = attribute.u8or0(attr::kNameLength);
    // The name is 2 bytes per UTF-16 code unit, at the offset stored in the attribute header.
    return utf16leBytesToUtf8(attribute.sub(attribute.u16or0(attr::kNameOffset), 2 * units).bytes());
}

std::vector<std::uint8_t> copyOf(const ByteView& attribute) {
    return {attribute.bytes().begin(), attribute.bytes().end()};
}

}  // namespace

std::vector<std::uint8_t> FindUnnamedData(std::span<const std::uint8_t> record) {
    const auto found = UnnamedDataIn(record);
    return {found.begin(), found.end()};
}

std::span<const std::uint8_t> UnnamedDataIn(std::span<const std::uint8_t> record) {
    std::span<const std::uint8_t> found;
    forEachData(record, [&](const ByteView& a) {
        // Named streams are skipped, so the first unnamed data attribute wins wherever it lies in
        // the record.
        if (a.u8or0(attr::kNameLength) != 0) return true;
        found = a.bytes();
        return false;
    });
    return found;
}

std::vector<NamedDataStream> NamedDataStreams(std::span<const std::uint8_t> record) {
    std::vector<NamedDataStream> streams;
    forEachData(record, [&](const ByteView& a) {
        if (a.u8or0(attr::kNameLength) == 0) return true;
        streams.push_back({a.u16or0(attr::kId), nameOf(a), copyOf(a)});
        // Returning false stops the walk once kMaxStreams streams are collected.
        return streams.size() < kMaxStreams;
    });
    return streams;
}

std::vector<std::uint8_t> FindNamedData(std::span<const std::uint8_t> record, std::uint16_t attributeId,
                                        const std::string& name) {
    const auto found = NamedDataIn(record, attributeId, name);
    return {found.begin(), found.end()};
}

std::span<const std::uint8_t> NamedDataIn(std::span<const std::uint8_t> record, std::uint16_t attributeId,
                                          const std::string& name) {
    std::span<const std::uint8_t> found;
    forEachData(record, [&](const ByteView& a) {
        // The id alone is not enough: the name must match too, and an unnamed attribute never
        // matches.
        if (a.u8or0(attr::kNameLength) == 0 || a.u16or0(attr::kId) != attributeId || nameOf(a) != name) return true;
        found = a.bytes();
        return false;
    });
    return found;
}

}  // namespace tarvik::ntfs
