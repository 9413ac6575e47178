#include "platform/PartitionLayout.h"

#include "util/ByteView.h"
#include "util/PartitionTable.h"

#include <array>
#include <optional>

#include <set>

namespace tarvik::platform {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr int kMaxLogical = 128;

// Linux's extended type 0x85 too: a disk image may come from any system.
bool isExtended(std::uint8_t type) { return IsExtendedPartitionType(type) || type == 0x85; }

// The table of a sector that ends in 55 AA; none otherwise.
std::optional<std::array<PartitionEntry, 4>> readTable(ByteSource& disk, std::uint64_t sector) {
    std::vector<std::uint8_t> bytes(kSector);
    if (!disk.readAt(sector * kSector, bytes) || ByteView(bytes).u16or0(0x1FE) != 0xAA55) return std::nullopt;
    return DecodePartitionTable(ByteView(bytes));
}

void addIfInside(std::vector<PartitionExtent>& out, const ByteSource& disk, std::uint64_t start, std::uint64_t length,
                 std::uint8_t type) {
    if (length == 0 || start >= disk.size() || disk.size() - start < length) return;
    out.push_back({start, length, type});
}

std::vector<PartitionExtent> gptPartitions(ByteSource& disk) {
    std::vector<PartitionExtent> out;
    std::vector<std::uint8_t> header(kSector);
    if (!disk.readAt(kSector, header) || !ByteView(header).hasAscii(0, "EFI PART")) return out;
    const ByteView h(header);
    const std::uint64_t entriesLba = h.u64or0(0x48);
    const std::uint32_t count = std::min<std::uint32_t>(h.u32or0(0x50), 1024);
    const std::uint32_t size = h.u32or0(0x54);
    if (size < 0x30 || size > 4096) return out;
    std::vector<std::uint8_t> entries(std::size_t{count} * size);
    if (!disk.readAt(entriesLba * kSector, entries)) return out;
    const ByteView e(entries);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = std::size_t{i} * size;
        if (e.u64or0(at) == 0 && e.u64or0(at + 8) == 0) continue;
        const std::uint64_t first = e.u64or0(at + 0x20), last = e.u64or0(at + 0x28);
        if (last < first) continue;
        addIfInside(out, disk, first * kSector, (last - first + 1) * kSector, 0xEE);
    }
    return out;
}

}  // namespace

std::vector<PartitionExtent> listPartitions(ByteSource& disk) {
    const auto primary = readTable(disk, 0).value_or(std::array<PartitionEntry, 4>{});
    for (const auto& p : primary)
        if (p.type == 0xEE) return gptPartitions(disk);

    std::vector<PartitionExtent> out;
    std::vector<std::uint32_t> extendedStarts;
    for (const auto& p : primary) {
        if (p.type == 0) continue;
        if (isExtended(p.type))
            extendedStarts.push_back(p.start);
        else
            addIfInside(out, disk, std::uint64_t{p.start} * kSector, std::uint64_t{p.sectors} * kSector, p.type);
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
                addIfInside(out, disk, (ebr + logical.start) * kSector, std::uint64_t{logical.sectors} * kSector,
                            logical.type);
            if (!isExtended(next.type) || next.start == 0) break;
            ebr = std::uint64_t{extended} + next.start;
        }
    }
    return out;
}

}  // namespace tarvik::platform
