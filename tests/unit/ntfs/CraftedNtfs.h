// Crafted NTFS bytes for the unit tests: MFT records with their attributes and fixups, data
// runs, and whole small volumes whose MFT lies in chosen extents, all in memory.
#pragma once

#include "ntfs/AttributeHeader.h"
#include "util/ByteView.h"

#include <algorithm>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarvik::test::ntfs {

using Bytes = std::vector<std::uint8_t>;

inline Bytes utf16le(const std::u16string& text) {
    Bytes out;
    for (char16_t c : text) {
        out.push_back(static_cast<std::uint8_t>(c));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return out;
}

// An attribute header of the given type and total length (rounded up to 8), resident.
inline Bytes residentAttribute(std::uint32_t type, const Bytes& value, std::size_t valueOffset = 0x18) {
    const std::size_t length = (valueOffset + value.size() + 7) / 8 * 8;
    Bytes a(length, 0);
    namespace attr = tarvik::ntfs::attr;
    putLE(a, attr::kType, type, 4);
    putLE(a, attr::kLength, length, 4);
    putLE(a, attr::kValueLength, value.size(), 4);
    putLE(a, attr::kValueOffset, valueOffset, 2);
    std::copy(value.begin(), value.end(), a.begin() + static_cast<std::ptrdiff_t>(valueOffset));
    return a;
}

inline Bytes standardInformation(std::uint64_t created, std::uint64_t modified) {
    Bytes value(0x30, 0);
    putLE(value, 0x00, created, 8);
    putLE(value, 0x08, modified, 8);
    return residentAttribute(0x10, value);
}

inline Bytes fileName(const std::u16string& name, std::uint8_t nameSpace = 1) {
    Bytes value(0x42, 0);
    value[0x40] = static_cast<std::uint8_t>(name.size());
    value[0x41] = nameSpace;
    const Bytes units = utf16le(name);
    value.insert(value.end(), units.begin(), units.end());
    return residentAttribute(0x30, value);
}

inline Bytes residentData(const Bytes& content) { return residentAttribute(0x80, content); }

// (lcn, clusters) pairs; lcn 0 makes a sparse run. Offsets are the smallest signed fields.
inline Bytes encodeRuns(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& runs) {
    Bytes out;
    std::int64_t previous = 0;
    const auto fieldBytes = [](std::int64_t v, bool isSigned) {
        std::size_t n = 1;
        while (n < 8) {
            const std::int64_t lo = isSigned ? -(std::int64_t{1} << (8 * n - 1)) : 0;
            const std::int64_t hi = isSigned ? (std::int64_t{1} << (8 * n - 1)) - 1 : (std::int64_t{1} << (8 * n)) - 1;
            if (v >= lo && v <= hi) break;
            ++n;
        }
        return n;
    };
    for (const auto& [lcn, clusters] : runs) {
        const std::size_t l = fieldBytes(static_cast<std::int64_t>(clusters), false);
        if (lcn == 0) {
            out.push_back(static_cast<std::uint8_t>(l));
            for (std::size_t i = 0; i < l; ++i) out.push_back(static_cast<std::uint8_t>(clusters >> (8 * i)));
            continue;
        }
        const std::int64_t delta = static_cast<std::int64_t>(lcn) - previous;
        const std::size_t o = fieldBytes(delta, true);
        out.push_back(static_cast<std::uint8_t>(l | (o << 4)));
        for (std::size_t i = 0; i < l; ++i) out.push_back(static_cast<std::uint8_t>(clusters >> (8 * i)));
        for (std::size_t i = 0; i < o; ++i) out.push_back(static_cast<std::uint8_t>(static_cast<std::uint64_t>(delta) >> (8 * i)));
        previous = static_cast<std::int64_t>(lcn);
    }
    out.push_back(0);
    return out;
}

// A non-resident attribute with the given run list bytes (written as they are) and data size.
inline Bytes nonResidentAttribute(std::uint32_t type, const Bytes& runList, std::uint64_t dataSize,
                                  std::uint16_t flags = 0) {
    const std::size_t length = (0x40 + runList.size() + 7) / 8 * 8;
    Bytes a(length, 0);
    namespace attr = tarvik::ntfs::attr;
    putLE(a, attr::kType, type, 4);
    putLE(a, attr::kLength, length, 4);
    a[attr::kNonResident] = attr::kIsNonResident;
    putLE(a, attr::kFlags, flags, 2);
    putLE(a, attr::kRunsOffset, 0x40, 2);
    putLE(a, attr::kAllocatedSize, dataSize, 8);
    putLE(a, attr::kDataSize, dataSize, 8);
    putLE(a, attr::kInitializedSize, dataSize, 8);
    std::copy(runList.begin(), runList.end(), a.begin() + 0x40);
    return a;
}

// A record of recordSize bytes with the attributes, the end marker and valid fixups for
// sectorSize-byte sectors.
inline Bytes record(const std::vector<Bytes>& attributes, std::uint16_t flags = 0, std::size_t recordSize = 1024,
                    std::size_t sectorSize = 512) {
    Bytes r(recordSize, 0);
    std::copy_n("FILE", 4, r.begin());
    const std::size_t sectors = recordSize / sectorSize;
    putLE(r, 0x04, 0x30, 2);
    putLE(r, 0x06, sectors + 1, 2);
    const std::size_t first = (0x30 + 2 * (sectors + 1) + 7) / 8 * 8;
    putLE(r, 0x14, first, 2);
    putLE(r, 0x16, flags, 2);
    std::size_t at = first;
    for (const Bytes& a : attributes) {
        std::copy(a.begin(), a.end(), r.begin() + static_cast<std::ptrdiff_t>(at));
        at += a.size();
    }
    putLE(r, at, 0xFFFFFFFF, 4);
    const std::uint16_t usn = 0x0007;
    putLE(r, 0x30, usn, 2);
    for (std::size_t i = 1; i <= sectors; ++i) {
        const std::size_t end = i * sectorSize;
        r[0x30 + 2 * i] = r[end - 2];
        r[0x30 + 2 * i + 1] = r[end - 1];
        putLE(r, end - 2, usn, 2);
    }
    return r;
}

inline Bytes deletedFileRecord(const std::u16string& name, const Bytes& data, std::size_t recordSize = 1024) {
    return record({standardInformation(0x01D0000000000000ull, 0x01D0000100000000ull), fileName(name), data}, 0,
                  recordSize);
}

// A volume in memory: a boot sector, an MFT in the given extents (lcn, clusters) with
// record 0 describing them, and records placed by index.
class CraftedVolume {
public:
    CraftedVolume(std::uint32_t clusterBytes, std::uint64_t clusters, std::uint32_t recordSize = 1024,
                  std::uint16_t sectorBytes = 512)
        : cluster_(clusterBytes), recordSize_(recordSize), sector_(sectorBytes),
          bytes_(static_cast<std::size_t>(clusters) * clusterBytes, 0) {
        std::copy_n("NTFS    ", 8, bytes_.begin() + 3);
        putLE(bytes_, 0x0B, sectorBytes, 2);
        bytes_[0x0D] = static_cast<std::uint8_t>(clusterBytes / sectorBytes);
        putLE(bytes_, 0x28, bytes_.size() / sectorBytes, 8);
        putLE(bytes_, 0x40, recordSize >= clusterBytes ? recordSize / clusterBytes : 256 - log2(recordSize), 4);
        putLE(bytes_, 0x48, 0x0123456789ABCDEFull, 8);
    }

    // Lays the MFT over the extents (its data size: recordCount records) and writes record 0.
    void setMft(const std::vector<std::pair<std::uint64_t, std::uint64_t>>& extents, std::uint64_t recordCount,
                std::uint16_t dataFlags = 0) {
        extents_ = extents;
        putLE(bytes_, 0x30, extents.front().first, 8);
        placeRecord(0, record({nonResidentAttribute(0x80, encodeRuns(extents), recordCount * recordSize_, dataFlags)},
                              1, recordSize_, sector_));
    }

    // Byte position on the volume of MFT byte `mftByte`.
    std::uint64_t positionOf(std::uint64_t mftByte) const {
        std::uint64_t base = 0;
        for (const auto& [lcn, clusters] : extents_) {
            if (mftByte < base + clusters * cluster_) return lcn * cluster_ + (mftByte - base);
            base += clusters * cluster_;
        }
        return UINT64_MAX;
    }
    std::uint64_t recordPosition(std::uint64_t index) const { return positionOf(index * recordSize_); }

    // Writes a record byte by byte through the extents (so one may straddle two of them).
    void placeRecord(std::uint64_t index, const Bytes& r) {
        for (std::size_t i = 0; i < r.size(); ++i) bytes_.at(positionOf(index * recordSize_ + i)) = r[i];
    }
    void placeBytes(std::uint64_t position, const Bytes& b) {
        std::copy(b.begin(), b.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position));
    }

    Bytes& bytes() { return bytes_; }
    std::uint32_t cluster() const { return cluster_; }
    std::uint32_t recordSize() const { return recordSize_; }

private:
    static std::uint32_t log2(std::uint32_t v) {
        std::uint32_t n = 0;
        while (v > 1) v >>= 1, ++n;
        return n;
    }
    std::uint32_t cluster_, recordSize_;
    std::uint16_t sector_;
    Bytes bytes_;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents_;
};

}  // namespace tarvik::test::ntfs
