// MBR and EBR tables: one sector's four entries, and the walk along a whole disk's
// extended chain over an in-memory source; the GPT header and entry decoders, and the GPT
// walk behind a protective entry.
#include "FuzzSupport.h"
#include "platform/ByteSource.h"
#include "platform/PartitionLayout.h"
#include "util/GptTable.h"
#include "util/PartitionTable.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarvik::ByteView view(tarvik::fuzz::bytes(data, size));
    (void)tarvik::DecodePartitionTable(view);
    if (const auto header = tarvik::DecodeGptHeader(view))
        (void)tarvik::DecodeGptEntries(*header, view.sub(512));
    tarvik::platform::MemorySource disk(std::vector<std::uint8_t>(data, data + size));
    (void)tarvik::platform::listPartitions(disk);
    return 0;
}
