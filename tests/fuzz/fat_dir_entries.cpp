// Folder entries: every 32-byte entry decoded, its short name formatted, long-name pieces
// and their UTF-16 units read.
#include "FuzzSupport.h"
#include "fat/DirEntry.h"
#include "fat/DisplayName.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::fat;
    for (std::size_t at = 0; at + kDirEntryBytes <= size; at += kDirEntryBytes) {
        const EntryBytes entry(data + at, kDirEntryBytes);
        (void)DecodeDirEntry(entry);
        (void)tarvik::DisplayName(FormatShortName(entry), "_");
        if (IsLongNamePiece(entry)) (void)LongNameUnits(entry);
    }
    return 0;
}
