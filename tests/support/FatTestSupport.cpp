#include "FatTestSupport.h"

#include "util/ByteView.h"

#include <algorithm>
#include <cstring>

namespace tarvik::test {

platform::ReadStatus SparseSource::readAt(std::uint64_t offset, std::span<std::uint8_t> out) {
    ++reads;
    if (offset > size_ || size_ - offset < out.size()) return platform::ReadStatus::failure(5, offset, out.size());
    std::size_t done = 0;
    while (done < out.size()) {
        const std::uint64_t at = offset + done;
        const std::uint64_t number = at / 512;
        const std::size_t within = at % 512;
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
    auto& s = sectors_[number];
    if (s.empty()) s.assign(512, 0);
    return s;
}

void SparseSource::put(std::uint64_t offset, std::uint64_t value, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) {
        const std::uint64_t at = offset + i;
        sector(at / 512)[at % 512] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::vector<std::uint8_t> MakeBootSector(const BootParams& p) {
    std::vector<std::uint8_t> s(512, 0);
    s[0] = 0xEB;
    s[1] = 0x3C;
    s[2] = 0x90;
    putLE(s, 11, p.bytesPerSector, 2);
    s[13] = p.sectorsPerCluster;
    putLE(s, 14, p.reserved, 2);
    s[16] = p.fats;
    putLE(s, 17, p.fat32 ? 0 : p.rootEntries, 2);
    if (!p.fat32 && p.totalSectors <= 0xFFFF)
        putLE(s, 19, p.totalSectors, 2);
    else
        putLE(s, 32, p.totalSectors, 4);
    s[21] = 0xF8;
    if (p.fat32) {
        putLE(s, 36, p.fatSize, 4);
        putLE(s, 44, p.rootCluster, 4);
    } else {
        putLE(s, 22, p.fatSize, 2);
    }
    const std::size_t labelAt = p.fat32 ? 71 : 43;
    for (std::size_t i = 0; i < 11 && i < p.label.size(); ++i) s[labelAt + i] = static_cast<std::uint8_t>(p.label[i]);
    s[510] = 0x55;
    s[511] = 0xAA;
    return s;
}

bool RecordingLog::contains(const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

}  // namespace tarvik::test
