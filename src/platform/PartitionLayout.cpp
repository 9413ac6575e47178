#include "platform/PartitionLayout.h"

#include "util/ByteView.h"
#include "util/GptTable.h"
#include "util/PartitionTable.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>

namespace tarvik::platform {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr int kMaxLogical = 128;

// Linux's extended type 0x85 too: a disk image may come from any system.
bool isExtended(std::uint8_t type) { return IsExtendedPartitionType(type) || type == 0x85; }

// The sectors an MBR counts: the disk's own, as the kernel reads a 4Kn disk's table; an image
// file counts 512-byte ones (as mmls does without -b): the table does not say.
std::uint64_t tableSectorBytes(const ByteSource& disk) { return std::max(disk.sectorSize(), kSector); }

// The table of a sector that ends in 55 AA; none otherwise.
std::optional<std::array<PartitionEntry, 4>> readTable(ByteSource& disk, std::uint64_t sector) {
    std::vector<std::uint8_t> bytes(kSector);
    if (!disk.readAt(sector * tableSectorBytes(disk), bytes) || ByteView(bytes).u16or0(0x1FE) != 0xAA55)
        return std::nullopt;
    return DecodePartitionTable(ByteView(bytes));
}

void addIfInside(std::vector<PartitionExtent>& out, const ByteSource& disk, std::uint64_t start, std::uint64_t length,
                 std::uint8_t type) {
    if (length == 0 || start >= disk.size() || disk.size() - start < length) return;
    out.push_back({start, length, type});
}

// The GPT's partitions, in entry order; those that start where an MBR partition starts are
// already listed (a hybrid MBR names some partitions twice).
void addGptPartitions(std::vector<PartitionExtent>& out, ByteSource& disk) {
    const std::uint32_t sectorBytes = std::max(disk.sectorSize(), kSector);
    const std::uint64_t totalSectors = disk.size() / sectorBytes;
    const auto read = [&](std::uint64_t lba, std::span<std::uint8_t> bytes) {
        return disk.readAt(lba * sectorBytes, bytes).ok();
    };
    const auto gpt = ReadGpt(read, totalSectors, sectorBytes);
    if (!gpt) return;
    const std::size_t mbrCount = out.size();
    for (const GptPartition& p : gpt->partitions) {
        if (p.firstLba >= totalSectors || p.sectorCount() > totalSectors - p.firstLba) continue;
        const std::uint64_t start = p.firstLba * sectorBytes;
        const auto sameStart = [&](const PartitionExtent& e) { return e.startByte == start; };
        if (std::any_of(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(mbrCount), sameStart)) continue;
        addIfInside(out, disk, start, p.sectorCount() * sectorBytes, kGptPartitionType);
    }
}

}  // namespace

std::vector<PartitionExtent> listPartitions(ByteSource& disk) {
    const std::uint64_t unit = tableSectorBytes(disk);
    const auto primary = readTable(disk, 0).value_or(std::array<PartitionEntry, 4>{});
    std::vector<PartitionExtent> out;
    std::vector<std::uint32_t> extendedStarts;
    bool gpt = false;
    for (const auto& p : primary) {
        if (p.type == 0) continue;
        if (p.type == kGptPartitionType)
            gpt = true;  // the protective entry: the GPT says what is there
        else if (isExtended(p.type))
            extendedStarts.push_back(p.start);
        else
            addIfInside(out, disk, std::uint64_t{p.start} * unit, std::uint64_t{p.sectors} * unit, p.type);
    }
    // Each extended boot record holds one logical partition (relative to itself) and the
    // link to the next record (relative to the extended partition's start).
    for (const std::uint32_t extended : extendedStarts) {
        std::set<std::uint64_t> visited;
        std::uint64_t ebr = extended;
        for (int n = 0; n < kMaxLogical && visited.insert(ebr).second; ++n) {
            const auto table = readTable(disk, ebr);
            if (!table) break;
            const PartitionEntry& logical = (*table)[0];
            const PartitionEntry& next = (*table)[1];
            if (logical.type != 0 && !isExtended(logical.type))
                addIfInside(out, disk, (ebr + logical.start) * unit, std::uint64_t{logical.sectors} * unit, logical.type);
            if (!isExtended(next.type) || next.start == 0) break;
            ebr = std::uint64_t{extended} + next.start;
        }
    }
    if (gpt) addGptPartitions(out, disk);
    return out;
}

}  // namespace tarvik::platform
