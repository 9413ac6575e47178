// The unallocated stretches of a partitioned disk: where a lost partition could lie.
#include "platform/SourceVolumes.h"

#include <gtest/gtest.h>

namespace tarvik::platform {
namespace {

constexpr std::uint64_t MiB = 1 << 20;

SourceLayout disk(std::uint64_t size, std::vector<std::pair<std::uint64_t, std::uint64_t>> partitions) {
    SourceLayout layout;
    layout.source = std::make_shared<MemorySource>(std::vector<std::uint8_t>(size));
    layout.partitioned = true;
    for (const auto& [start, length] : partitions) layout.volumes.push_back({start, length, 6, {}});
    return layout;
}

TEST(UnallocatedStretches, BetweenAndAfterThePartitionsWhenLongerThanTheLimit) {
    const struct {
        const char* what;
        SourceLayout layout;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> expected;
    } cases[] = {
        {"a gap, and the rest of the disk", disk(20 * MiB, {{1 * MiB, 4 * MiB}, {8 * MiB, 4 * MiB}}),
         {{5 * MiB, 3 * MiB}, {12 * MiB, 8 * MiB}}},
        {"exactly the limit is alignment", disk(10 * MiB, {{1 * MiB, 4 * MiB}, {6 * MiB, 3 * MiB}}), {}},
        {"table order is not disk order", disk(10 * MiB, {{6 * MiB, 4 * MiB}, {1 * MiB, 2 * MiB}}), {{3 * MiB, 3 * MiB}}},
        {"overlapping partitions", disk(10 * MiB, {{1 * MiB, 6 * MiB}, {2 * MiB, 2 * MiB}}), {{7 * MiB, 3 * MiB}}},
        {"the space before the first partition holds the table", disk(10 * MiB, {{4 * MiB, 6 * MiB}}), {}},
        {"no partitions", disk(10 * MiB, {}), {}},
    };
    for (const auto& c : cases) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> found;
        for (const auto& free : unallocatedStretches(c.layout, MiB)) found.emplace_back(free.startByte, free.lengthBytes);
        EXPECT_EQ(found, c.expected) << c.what;
    }
    SourceLayout volume = disk(10 * MiB, {{0, 10 * MiB}});
    volume.partitioned = false;
    EXPECT_TRUE(unallocatedStretches(volume, MiB).empty());
}

}  // namespace
}  // namespace tarvik::platform
