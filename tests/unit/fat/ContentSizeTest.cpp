// The size rules of lost files on crafted bytes: each format's end where its structure puts
// it, the look-alikes inside the data that must not end it, and the files cut off before
// their end, which have no size.
#include "fat/ContentSize.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik::fat {
namespace {

using Bytes = std::vector<std::uint8_t>;

void add(Bytes& b, std::initializer_list<int> values) {
    for (int v : values) b.push_back(static_cast<std::uint8_t>(v));
}
void add(Bytes& b, const std::string& text) { b.insert(b.end(), text.begin(), text.end()); }
void le(Bytes& b, std::uint32_t v, int width) {
    for (int i = 0; i < width; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void be(Bytes& b, std::uint32_t v, int width) {
    for (int i = width - 1; i >= 0; --i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void zeros(Bytes& b, std::size_t n) { b.insert(b.end(), n, 0); }

std::optional<std::uint64_t> sizeOf(const char* extension, const Bytes& b) {
    MemoryContent content(b);
    return SizeFromContent(extension, content);
}

// A JPEG whose EXIF segment holds FF D9 (a thumbnail's end) and whose scan holds stuffed and
// restart bytes.
Bytes Jpeg() {
    Bytes b;
    add(b, {0xFF, 0xD8, 0xFF, 0xE1, 0x00, 0x08, 'E', 'x', 0xFF, 0xD9, 0x00, 0x00});
    add(b, {0xFF, 0xDB, 0x00, 0x04, 0x01, 0x02});
    add(b, {0xFF, 0xDA, 0x00, 0x04, 0x01, 0x02, 0x12, 0x34, 0xFF, 0x00, 0x56, 0xFF, 0xD0, 0x78});
    add(b, {0xFF, 0xD9});
    return b;
}

Bytes Png() {
    Bytes b;
    add(b, "\x89PNG\r\n\x1A\n");
    be(b, 13, 4);
    add(b, "IHDR");
    zeros(b, 13 + 4);
    be(b, 0, 4);
    add(b, "IEND");
    add(b, {0xAE, 0x42, 0x60, 0x82});
    return b;
}

// A ZIP whose stored data holds an end record that does not fit, then its central
// directory and the real end record with a comment of three bytes.
Bytes Zip() {
    Bytes b;
    add(b, "PK\x03\x04");
    zeros(b, 26);
    add(b, "PK\x05\x06");
    zeros(b, 18);
    const auto directory = static_cast<std::uint32_t>(b.size());
    add(b, "PK\x01\x02");
    zeros(b, 42);
    const auto directorySize = static_cast<std::uint32_t>(b.size()) - directory;
    add(b, "PK\x05\x06");
    zeros(b, 8);
    le(b, directorySize, 4);
    le(b, directory, 4);
    le(b, 3, 2);
    add(b, "abc");
    return b;
}

Bytes Pdf(bool update) {
    Bytes b;
    add(b, "%PDF-1.2\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\n");
    if (update) add(b, "2 0 obj << >> endobj\nxref\ntrailer << >>\n%%EOF\r\n");
    return b;
}

Bytes Tar(bool garbageInRecord) {
    Bytes b(512, 0);
    const std::string name = "inner.txt", size = "00000000005";
    std::copy(name.begin(), name.end(), b.begin());
    std::copy(size.begin(), size.end(), b.begin() + 124);
    std::fill(b.begin() + 148, b.begin() + 156, ' ');
    std::uint32_t sum = 0;
    for (auto c : b) sum += c;
    char octal[8];
    std::snprintf(octal, sizeof octal, "%06o", sum);
    std::copy(octal, octal + 7, b.begin() + 148);
    add(b, "hello");
    zeros(b, 507 + 1024);
    zeros(b, 10240 - b.size());
    if (garbageInRecord) b[4096] = 1;
    return b;
}

// ID3v2 tag of 20 bytes, three MPEG-1 layer III frames of 417 bytes, an ID3v1 tag.
Bytes Mp3() {
    Bytes b;
    add(b, "ID3");
    add(b, {3, 0, 0, 0, 0, 0, 20});
    zeros(b, 20);
    for (int i = 0; i < 3; ++i) {
        add(b, {0xFF, 0xFB, 0x90, 0x00});
        zeros(b, 413);
    }
    add(b, "TAG");
    zeros(b, 125);
    return b;
}

Bytes withTail(Bytes b, std::size_t n = 100) {
    zeros(b, n);
    return b;
}

TEST(ContentSize, EachFormatEndsWhereItsStructureSays) {
    struct Case {
        const char* name;
        const char* extension;
        Bytes bytes;
        std::optional<std::uint64_t> expected;
    };
    Bytes bmp;
    add(bmp, "BM");
    le(bmp, 70, 4);
    zeros(bmp, 4);
    le(bmp, 54, 4);
    zeros(bmp, 70 - bmp.size());
    Bytes wav;
    add(wav, "RIFF");
    le(wav, 36, 4);
    add(wav, "WAVE");
    zeros(wav, 32);
    Bytes midFrame(100, 0x11);  // the end of a frame whose start lies in the cluster before
    for (int i = 0; i < 3; ++i) {
        add(midFrame, {0xFF, 0xFB, 0x90, 0x00});
        zeros(midFrame, 413);
    }
    // Frames, 60 bytes that are no frame (a sync pattern among them), three more frames.
    Bytes damaged;
    for (int i = 0; i < 3; ++i) add(damaged, {0xFF, 0xFB, 0x90, 0x00}), zeros(damaged, 413);
    add(damaged, {0xFF, 0xFB, 0xF0, 0x00});
    zeros(damaged, 56);
    for (int i = 0; i < 3; ++i) add(damaged, {0xFF, 0xFB, 0x90, 0x00}), zeros(damaged, 413);
    // The song without its ID3v1 tag, and right behind it the next song's ID3v2 tag.
    Bytes followed = Mp3();
    followed.resize(followed.size() - 128);
    const Bytes next = Mp3();
    followed.insert(followed.end(), next.begin(), next.end());
    const Bytes jpeg = Jpeg(), png = Png();
    const Case cases[] = {
        {"jpeg past its thumbnail's end", "JPG", withTail(Jpeg()), Jpeg().size()},
        {"png", "PNG", withTail(Png()), Png().size()},
        {"zip with a false end record", "ZIP", withTail(Zip()), Zip().size()},
        {"pdf", "PDF", withTail(Pdf(false)), Pdf(false).size()},
        {"pdf with an incremental update", "PDF", withTail(Pdf(true)), Pdf(true).size()},
        {"bmp", "BMP", withTail(bmp), 70},
        {"riff", "WAV", withTail(wav), 44},
        {"tar padded to its record", "TAR", withTail(Tar(false), 512), 10240},
        {"tar with other data in its record", "TAR", withTail(Tar(true), 512), 2048},
        {"mp3 with both tags", "MP3", withTail(Mp3()), Mp3().size()},
        {"mp3 starting inside a frame", "MP3", withTail(midFrame), midFrame.size()},
        {"mp3 with a damaged frame inside", "MP3", withTail(damaged), damaged.size()},
        {"mp3 followed by the next file's tag", "MP3", followed, Mp3().size() - 128},
        {"jpeg cut before its end", "JPG", Bytes(jpeg.begin(), jpeg.end() - 2), std::nullopt},
        {"png cut in its IEND", "PNG", Bytes(png.begin(), png.end() - 1), std::nullopt},
        {"bmp larger than what follows", "BMP", Bytes(bmp.begin(), bmp.begin() + 60), std::nullopt},
        {"an extension without a rule", "EXE", withTail(Png()), std::nullopt},
        {"zeros", "JPG", Bytes(4096, 0), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sizeOf(c.extension, c.bytes), c.expected) << c.name;
    }
}

TEST(ContentSize, ReadsAcrossItsWindow) {
    // A JPEG scan longer than the reader's window of 64 KiB.
    Bytes b;
    add(b, {0xFF, 0xD8, 0xFF, 0xDA, 0x00, 0x02});
    for (int i = 0; i < 200000; ++i) b.push_back(static_cast<std::uint8_t>(i % 251));
    add(b, {0xFF, 0xD9});
    const std::size_t size = b.size();
    zeros(b, 1000);
    EXPECT_EQ(sizeOf("JPG", b), size);
}

}  // namespace
}  // namespace tarvik::fat
