// MBR and EBR tables: one sector's four entries, and the walk along a whole disk's
// extended chain over an in-memory source.
#include "FuzzSupport.h"
#include "platform/ByteSource.h"
#include "platform/PartitionLayout.h"
#include "util/PartitionTable.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    (void)tarvik::DecodePartitionTable(tarvik::ByteView(tarvik::fuzz::bytes(data, size)));
    tarvik::platform::MemorySource disk(std::vector<std::uint8_t>(data, data + size));
    (void)tarvik::platform::listPartitions(disk);
    return 0;
}
