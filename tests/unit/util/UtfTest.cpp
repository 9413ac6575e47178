/*
 * Checks CP437 and UTF-16LE conversion to UTF-8, prefixes counted in code points, and ByteView's
 * bounds-checked reads and sub-views.
 */
#include "util/ByteView.h"
#include "util/Utf.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tarvik;

TEST(Utf, Cp437AndPrefixes) {
    const std::vector<std::uint8_t> bytes{'A', 0x81, 0x9B, 0xE1};
    EXPECT_EQ(cp437ToUtf8(bytes), "Aü¢ß");
    EXPECT_EQ(utf8Length("Łódź"), 4u);
    EXPECT_EQ(utf8Prefix("Łódź", 2), "Łó");
    // Bytes are taken in little-endian pairs, so 0x42 0x01 is U+0142.
    const std::vector<std::uint8_t> le{0x41, 0x00, 0x42, 0x01, 0x7A};  // odd byte ignored
    EXPECT_EQ(utf16leBytesToUtf8(le), "A\u0142");
}

TEST(ByteView, BoundsAndSubViews) {
    const std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7, 8, 9};
    // The view's origin is 1000. A u64 at offset 2 needs 8 bytes but only 7 remain. Offset
    // SIZE_MAX must fail its check without wrapping, and sub(50) is empty.
    const ByteView v(bytes, 1000);
    EXPECT_EQ(*v.u32le(0), 0x04030201u);
    EXPECT_FALSE(v.u64le(2));
    EXPECT_EQ(v.u64or0(2), 0u);
    EXPECT_FALSE(v.u16le(SIZE_MAX));
    EXPECT_EQ(v.sub(7).size(), 2u);
    EXPECT_EQ(v.sub(7).origin(), 1007u);
    EXPECT_EQ(v.sub(50).size(), 0u);
}
