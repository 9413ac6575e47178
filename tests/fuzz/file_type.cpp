// File-type detection over any block: the signature table, the text-line test and the MPEG
// audio frame walk with its CRC check of protected frames.
#include "FuzzSupport.h"
#include "fat/FileType.h"
#include "fat/MpegAudio.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace tarvik::fat;
    const auto block = tarvik::fuzz::bytes(data, size);
    std::string extension;
    std::uint8_t code = 1;
    (void)DetectFileType(block, extension, code);
    (void)DetectTextHeader(block);
    if (const auto header = DecodeMpegFrameHeader(block)) (void)CheckFrameCrc(*header, block);
    return 0;
}
