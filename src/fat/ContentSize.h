// The size of a file taken from its own structure, for lost files that no directory entry
// gives a size: where the format says where it ends. The bytes come through ContentBytes, so
// a format that ends far from its start (a ZIP's last record, a JPEG's end marker) is read
// piece by piece and only as far as it goes.
//
// Format | Where it ends
// JPG    | the end-of-image marker FF D9 after the last scan (segments walked by their lengths)
// PNG    | the CRC of the IEND chunk (chunks walked by their lengths)
// ZIP    | the end-of-central-directory record (PK 05 06) whose central directory ends there, plus its comment
// PDF    | the line end after %%EOF, or after the last %%EOF of the incremental updates that follow
// BMP    | the u32 file size at offset 2
// RIFF   | (WAV, AVI, CDR, RIFF) the u32 size at offset 4, plus 8
// TAR    | the two zero blocks after the last member, with the zero blocks up to the next 10 KiB record
// MP3    | the last of a run of MPEG audio frames of one version, layer and sample rate, with an
//        | ID3v2 tag before it and an ID3v1 tag after it
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace tarvik::fat {

class ContentBytes {
public:
    virtual ~ContentBytes() = default;
    // Copies the bytes from Offset on into Out; the count copied, short at the end of what
    // may belong to the file.
    virtual std::size_t ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) = 0;
    // True when the work should stop (Cancel); polled while a format is scanned.
    virtual bool Stopped() { return false; }
};

class MemoryContent : public ContentBytes {
public:
    explicit MemoryContent(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    std::size_t ReadAt(std::uint64_t Offset, std::span<std::uint8_t> Out) override;

private:
    std::span<const std::uint8_t> bytes_;
};

// True for the extensions (as the type detection names them) that have a rule above.
bool HasContentSize(std::string_view Extension);

// The size by the rule of Extension; absent without a rule, when the structure is broken, or
// when its end lies past what Bytes gives.
std::optional<std::uint64_t> SizeFromContent(std::string_view Extension, ContentBytes& Bytes);

}  // namespace tarvik::fat
