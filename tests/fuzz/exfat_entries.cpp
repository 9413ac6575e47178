// The exFAT decoders on bytes alone: a boot sector with its region checksum, a directory's
// entry sets (live and deleted), and an up-case table with a name compared through it.
#include "FuzzSupport.h"
#include "exfat/EntrySets.h"
#include "exfat/ExfatBoot.h"
#include "exfat/UpcaseTable.h"

#include <span>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik;
    using namespace tarvik::exfat;
    const std::span<const std::uint8_t> bytes(data, size);
    ExfatBootRefusal refusal;
    (void)DecodeExfatBoot(ByteView(bytes), &refusal);
    (void)BootRegionIntact(bytes, 512);
    const auto contents = DecodeDirectory(ByteView(bytes, 4096), true);
    const UpcaseTable table = UpcaseTable::Decode(bytes);
    for (const auto& set : contents.sets) {
        (void)table.nameHash(set.nameUnits);
        (void)table.sameName(set.name, "README.TXT");
        (void)set.modified.iso();
    }
    return 0;
}
