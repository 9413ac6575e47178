// FAT boot records: the layout decoder and the label reader.
#include "FuzzSupport.h"
#include "fat/FatBootRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const tarvik::ByteView record(tarvik::fuzz::bytes(data, size));
    (void)tarvik::fat::DecodeFatBootRecord(record);
    (void)tarvik::fat::LabelOf(record, 0x2B);
    (void)tarvik::fat::LabelOf(record, 0x47);
    return 0;
}
