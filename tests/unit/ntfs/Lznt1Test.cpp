#include "ntfs/Lznt1.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace tarvik::ntfs;
using Bytes = std::vector<std::uint8_t>;

namespace {

// A chunk: its header (length - 1, signature 3, the compressed bit) and its data.
Bytes chunk(const Bytes& data, bool compressed) {
    const auto header = static_cast<std::uint16_t>((data.size() - 1) | 0x3000 | (compressed ? 0x8000 : 0));
    Bytes out{static_cast<std::uint8_t>(header), static_cast<std::uint8_t>(header >> 8)};
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes withZeros(Bytes b, std::size_t size) {
    b.resize(size, 0);
    return b;
}

}  // namespace

TEST(Lznt1, DecompressesLiteralsReferencesAndStoredChunks) {
    Bytes stored(4096);
    for (std::size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<std::uint8_t>(i * 13 + 5);
    // 17 literals, then a reference 17 back of 5 bytes: past 16 bytes out the offset field
    // has 5 bits and the length 11, so the token is (16 << 11) | (5 - 3).
    const Bytes seventeen = text("ABCDEFGHIJKLMNOPQ");
    const Bytes split = Bytes{0x00} + Bytes(seventeen.begin(), seventeen.begin() + 8) + Bytes{0x00} +
                        Bytes(seventeen.begin() + 8, seventeen.begin() + 16) + Bytes{0x02, 'Q', 0x02, 0x80};
    const struct {
        const char* what;
        Bytes in;
        std::size_t unit;
        Bytes expected;
    } cases[] = {
        // "abc" then 9 bytes from 3 back (overlapping what it writes): token (2 << 12) | 6.
        {"overlapping reference", chunk({0x08, 'a', 'b', 'c', 0x06, 0x20}, true) + Bytes{0, 0}, 8192,
         withZeros(text("abcabcabcabc"), 8192)},
        {"offset and length split moves with the output", chunk(split, true), 4096,
         withZeros(seventeen + text("ABCDE"), 4096)},
        {"stored chunk, then a compressed one in the next 4096 bytes",
         chunk(stored, false) + chunk({0x00, 'x', 'y'}, true), 3 * 4096,
         withZeros(stored + withZeros(text("xy"), 4096), 3 * 4096)},
        {"short chunk is followed by zeros to its 4096 bytes",
         chunk({0x00, 'a'}, true) + chunk({0x00, 'b'}, true), 8192, withZeros(withZeros(text("a"), 4096) + text("b"), 8192)},
        {"input ends without an end header", chunk({0x00, 'z'}, true), 4096, withZeros(text("z"), 4096)},
        {"empty input is a unit of zeros", {}, 4096, Bytes(4096, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.unit, 0xEE);
        std::string error;
        ASSERT_TRUE(DecompressLznt1(c.in, out, &error)) << error;
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Lznt1, CorruptStreamsFailWithAReason) {
    const struct {
        const char* what;
        Bytes in;
        std::size_t unit;
        const char* reason;
    } cases[] = {
        {"chunk longer than the input", Bytes{0xFF, 0xB0, 0x00, 'a', 'b'}, 4096, "past the compressed data"},
        {"reference at the chunk's start", chunk({0x01, 0x00, 0x00}, true), 4096, "start of a chunk"},
        {"reference before the chunk's start", chunk({0x02, 'a', 0x00, 0x40}, true), 4096, "before the chunk"},
        {"reference cut by the chunk's end", chunk({0x02, 'a', 0x00}, true), 4096, "inside a back reference"},
        {"reference past the unit", chunk({0x02, 'a', 0xFF, 0x0F}, true), 16, "longer than 4096"},
        {"literals past the unit", chunk({0x00, 1, 2, 3, 4, 5, 6, 7, 8}, true), 4, "longer than 4096"},
        {"stored chunk past the unit", chunk(Bytes(4096, 1), false), 100, "longer than the unit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(c.unit);
        std::string error;
        EXPECT_FALSE(DecompressLznt1(c.in, out, &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

// Random bytes as compressed data: every outcome is allowed but a read or write out of
// bounds (which the sanitizer build would catch) or a loop that does not end.
TEST(Lznt1, RandomInputEndsEitherWay) {
    std::mt19937 random(7);
    Bytes out(65536);
    for (int i = 0; i < 500; ++i) {
        Bytes in(random() % 9000);
        for (auto& b : in) b = static_cast<std::uint8_t>(random());
        std::string error;
        DecompressLznt1(in, out, &error);
    }
    SUCCEED();
}
