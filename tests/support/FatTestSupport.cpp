/*
 * A disk held in memory that keeps only the sectors a test has written and reads every other byte
 * as zero, a builder of FAT boot sectors, and a substring check over logged lines. Tests fill the
 * disk through sector or put, and both create a zeroed 512-byte sector on first touch. readAt then
 * copies from those sectors, or writes zeros, one sector piece at a time.
 */
#include "FatTestSupport.h"

#include "util/ByteView.h"
#include "util/FatBootLayout.h"

#include <algorithm>
#include <cstring>

namespace tarvik::test {

platform::ReadStatus SparseSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    ++reads;
    // Comparing size_ - offset with the length, rather than adding offset and length, keeps the
    // check from overflowing. A read past the end fails whole with error 5 and writes no bytes.
    if (offset > size_ || size_ - offset < out.size()) return platform::ReadStatus::failure(5, offset, out.size());
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        const std::uint64_t number = at / 512;
        const std::size_t within = at % 512;
        // Each pass stops at a sector edge. For example, a read at offset 1000 for 100 bytes
        // copies 24 bytes from sector 1 starting at 488, then 76 bytes from sector 2 starting at
        // 0.
        const std::size_t n = std::min<std::size_t>(512 - within, out.size() - done);
        const auto it = sectors_.find(number);
        if (it == sectors_.end())
            std::memset(out.data() + done, 0, n);
        else
            std::memcpy(out.data() + done, it->second.data() + within, n);
        done += n;
    }
    return platform::ReadStatus::success();
}

std::vector<std::uint8_t>& SparseSource::sector(std::uint64_t number) {
    // References into a std::map stay valid when more sectors are added, so callers may keep the
    // vector this returns.
    auto& s = sectors_[number];
    if (s.empty()) s.assign(512, 0);
    return s;
}

void SparseSource::put(std::uint64_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        const std::uint64_t at = offset + i;
        // The value is written little-endian, one byte at a time, so it may straddle two sectors.
        sector(at / 512)[at % 512] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::vector<std::uint8_t> MakeBootSector(const BootParams& p) {
    using namespace fatboot;
    std::vector<std::uint8_t> s(512, 0);
    s[0] = 0xEB;
    s[1] = 0x3C;
    s[2] = 0x90;
    put(s, kBytesPerSector, p.bytesPerSector);
    put(s, kSectorsPerCluster, p.sectorsPerCluster);
    put(s, kReservedSectors, p.reserved);
    put(s, kNumberOfFats, p.fats);
    put(s, kRootEntries, p.fat32 ? 0 : p.rootEntries);
    // Only a non-FAT32 record with at most 0xFFFF sectors uses the 16-bit total field. Every other
    // record gets the 32-bit field.
    if (!p.fat32 && p.totalSectors <= 0xFFFF)
        put(s, kTotalSectors16, p.totalSectors);
    else
        put(s, kTotalSectors32, p.totalSectors);
    put(s, kMedia, 0xF8);
    if (p.fat32) {
        put(s, kFatSize32, p.fatSize);
        put(s, kRootCluster, p.rootCluster);
    } else {
        put(s, kFatSize16, p.fatSize);
    }
    const Field label = p.fat32 ? kLabel32 : kLabel16;
    // The label is cut at the field's size, and a shorter label leaves the rest of the field zero.
    for (std::size_t i = 0; i < label.size && i < p.label.size(); ++i) s[label.at + i] = static_cast<std::uint8_t>(p.label[i]);
    put(s, kSignature, kSignatureValue);
    return s;
}

bool RecordingLog::contains(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace tarvik::test
