// The size rules of lost files over any bytes: every format's walk, as if the bytes were
// the run of free clusters that follows a lost file's first one.
#include "FuzzSupport.h"
#include "fat/ContentSize.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::fat;
    const auto bytes = tarvik::fuzz::bytes(data, size);
    for (const char* extension : {"JPG", "PNG", "ZIP", "PDF", "BMP", "RIFF", "TAR", "MP3"}) {
        MemoryContent content(bytes);
        if (const auto found = SizeFromContent(extension, content); found && *found > size) __builtin_trap();
    }
    return 0;
}
