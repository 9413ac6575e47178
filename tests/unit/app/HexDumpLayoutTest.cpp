// The hex view's layout and paging on data made up for each case: lines and bytes per line
// for a window, the offset text, the last partial line, a line across a block boundary,
// scrolling there and back, End, the scroll bar's scale, unreadable bytes and an empty file.
#include "app/core/HexDumpLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarvik {
namespace {

// Byte i of the made-up data: depends on the block as well, so a wrong block shows.
std::uint8_t DataByte(std::uint64_t i) { return static_cast<std::uint8_t>(i * 7 + i / kHexBlockBytes); }

// The font of every case: letters 8 wide and 14 high, so CharWidth 9 and LineHeight 16.
constexpr int kLetterWidth = 8, kLetterHeight = 14;
// Widths that give 16, 9 and 1 bytes per line with the addresses and characters on.
constexpr int kWide = 9 * (10 + 64), kNine = 9 * (10 + 36), kNarrow = 10;

// Test data behind a reader that stops short at readable or at the end of data. A case makes a
// tail of the stream unreadable by setting readable lower than the data size.
struct Source {
    std::vector<std::uint8_t> data;
    std::uint64_t readable;  // bytes from here on cannot be read
    HexBlockReader Reader() {
        // The lambda captures this, so every test declares its Source before the layout. The
        // layout is then destroyed first and never calls a reader whose Source is gone.
        return [this](std::uint64_t offset, std::span<std::uint8_t> into) {
            std::uint32_t got = 0;
            while (got < into.size() && offset + got < std::min<std::uint64_t>(data.size(), readable)) {
                into[got] = data[offset + got];
                ++got;
            }
            return got;
        };
    }
};

// The expected text comes from the layout's own HexText, applied to a line of all-readable
// DataByte values. The cases therefore check which bytes land on a line, not how they are
// formatted.
std::string ExpectedHex(std::uint64_t offset, int count) {
    HexLine line;
    line.count = count;
    for (int i = 0; i < count; ++i) {
        line.bytes[i] = DataByte(offset + i);
        line.readable[i] = true;
    }
    return HexDumpLayout::HexText(line);
}

TEST(HexDumpLayout, EdgeCases) {
    // Each case builds a stream of size DataByte values and a window, runs act, checks the layout
    // numbers and, when line is 0 or more, that line's texts.
    struct Case {
        const char* what;
        std::uint32_t size;
        int width, height;
        std::function<void(HexDumpLayout&)> act;  // after the stream is attached
        int bytesPerLine;
        std::int64_t lineCount, topLine, cursorLine;
        std::int64_t line;  // the line looked at, with its texts ("" unchecked)
        std::string address{}, hex{}, chars{};
        std::uint64_t unreadableFrom = ~0ull;
        std::int64_t maxReads = -1;  // block reads after the action, -1 unchecked
    };
    const auto nothing = [](HexDumpLayout&) {};
    const Case cases[] = {
        {"20 bytes at 16 per line: two lines, the second with 4 bytes at 10h", 20, kWide, 160, nothing, 16, 2, 0, 0,
         1, "      10h", ExpectedHex(16, 4), ""},
        {"the first line's offset", 20, kWide, 160, nothing, 16, 2, 0, 0, 0, "       0h", ExpectedHex(0, 16)},
        {"a window too narrow for one byte still shows one per line", 20, kNarrow, 160, nothing, 1, 20, 0, 0, 19,
         "      13h", ExpectedHex(19, 1)},
        {"a very wide window shows at most 16", 20, 5000, 160, nothing, 16, 2, 0, 0, -1, "", ""},
        {"characters on: four widths per byte", 100, kNine, 160, nothing, 9, 12, 0, 0, -1, "", ""},
        {"characters off: three widths per byte, after the next layout", 100, kNine, 160,
         [](HexDumpLayout& h) {
             // Width kNine is 46 widths. Without characters, 36 widths remain after the address,
             // and at three widths per byte that gives 12 bytes, so 100 bytes take 9 lines.
             h.ShowCharacters = false;
             h.Relayout();
         },
         12, 9, 0, 0, -1, "", ""},
        {"addresses off leave ten more widths", 100, kNine, 160,
         [](HexDumpLayout& h) {
             // With the address gone, all 46 widths hold bytes at four widths each, giving 11 per
             // line, so 100 bytes take 10 lines.
             h.ShowAddress = false;
             h.Relayout();
         },
         11, 10, 0, 0, -1, "", ""},
        {"one line down and back across a block boundary shows the same bytes, one read per move", 8192, kWide, 160,
         [](HexDumpLayout& h) {
             h.SetTopLine(125);  // lines 125..135: offsets 2000..2175
             h.LoadVisibleBlocks();
             const std::uint64_t before = h.BlockReads();
             for (std::int64_t step : {1, -1, -1, 1}) {
                 h.ScrollBy(step);
                 h.LoadVisibleBlocks();
             }
             EXPECT_EQ(h.BlockReads() - before, 0u);  // both blocks are held
         },
         16, 512, 125, 0, 128, "     800h", ExpectedHex(2048, 16), "", ~0ull, 3},
        {"a line across a block boundary takes each byte from its own block", 4096, kNine, 160,
         [](HexDumpLayout& h) { h.SetTopLine(227); },  // 227 * 9 = 2043
         9, 456, 227, 0, 227, "     7FBh", ExpectedHex(2043, 9)},
        {"End puts the cursor on the last line in the last whole band", 1000, kWide, 160,
         [](HexDumpLayout& h) { h.Key(HexKey::End); }, 16, 63, 53, 62, 62, "     3E0h", ExpectedHex(992, 8)},
        {"Home after End", 1000, kWide, 160,
         [](HexDumpLayout& h) {
             h.Key(HexKey::End);
             h.Key(HexKey::Home);
         },
         16, 63, 0, 0, -1, "", ""},
        {"Down moves the cursor, the view follows only at the last whole band", 1000, kWide, 160,
         [](HexDumpLayout& h) {
             for (int i = 0; i < 10; ++i) h.Key(HexKey::Down);
         },
         16, 63, 1, 10, -1, "", ""},
        {"Page Down and Page Up move the cursor by the visible lines", 1000, kWide, 160,
         [](HexDumpLayout& h) {
             // Each page is 11 lines, the visible count, so two pages down and one up leave both
             // cursor and top at 11.
             h.Key(HexKey::PageDown);
             h.Key(HexKey::PageDown);
             h.Key(HexKey::PageUp);
         },
         16, 63, 11, 11, -1, "", ""},
        {"a click sets the cursor on the band under it", 1000, kWide, 160,
         [](HexDumpLayout& h) {
             h.SetTopLine(5);
             h.Click(3 * 16 + 7);
         },
         16, 63, 5, 8, -1, "", ""},
        {"the scroll bar's page leaves one line of the last page; the cursor stays", 1000, kWide, 160,
         [](HexDumpLayout& h) { h.ScrollBy(h.PageStep()); }, 16, 63, 10, 0, -1, "", ""},
        {"the thumb at its end shows the last line on top", 16 * 100000, kWide, 160,
         [](HexDumpLayout& h) {
             h.ScrollToThumb(kHexScrollSteps - 1);
             EXPECT_EQ(h.Thumb(), kHexScrollSteps - 1);
         },
         16, 100000, 99998, 0, -1, "", ""},
        {"the thumb in the middle", 16 * 100000, kWide, 160,
         [](HexDumpLayout& h) {
             h.SetTopLine(50000);
             EXPECT_EQ(h.Thumb(), 32768);
             h.ScrollToThumb(16384);
         },
         16, 100000, 25000, 0, -1, "", ""},
        {"bytes that cannot be read show as ??", 1500, kWide, 160, nothing, 16, 94, 0, 0, 62, "     3E0h",
         ExpectedHex(992, 8) + "\t??\t??\t??\t??\t??\t??\t??\t??", "", 1000},
        {"an empty stream has no lines; keys and the scroll bar change nothing", 0, kWide, 160,
         [](HexDumpLayout& h) {
             // With no bytes there are no lines, so every key and scroll returns 0. The case's
             // maxReads of 0 checks that no block is read.
             EXPECT_EQ(h.Key(HexKey::End), 0);
             EXPECT_EQ(h.Key(HexKey::Down), 0);
             EXPECT_EQ(h.ScrollToThumb(30000), 0);
             EXPECT_EQ(h.ScrollBy(5), 0);
             EXPECT_EQ(h.Thumb(), 0);
         },
         16, 0, 0, 0, -1, "", "", "", ~0ull, 0},
        {"characters: printable ASCII as it is, the rest as dots", 16, kWide, 160, nothing, 16, 1, 0, 0, 0,
         "       0h", ExpectedHex(0, 16), ".....#*18?FMT[bi"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Source source;
        source.data.resize(c.size);
        // For these small offsets i / kHexBlockBytes is 0, so byte i is 7i. The characters case
        // shows 0, 7, 14, 21 and 28 as dots, then 35 as '#' through 105 as 'i'.
        for (std::uint64_t i = 0; i < c.size; ++i) source.data[i] = DataByte(i);
        source.readable = c.unreadableFrom;
        HexDumpLayout hex;
        hex.SetFontMetrics(kLetterHeight, kLetterWidth);
        hex.Layout(c.width, c.height);
        hex.SetStream(c.size, source.Reader());
        // Every case uses 16-pixel lines, so the expected count is height / 16 + 1, which is 11
        // for height 160.
        EXPECT_EQ(hex.VisibleLines(), c.height / 16 + 1);
        // Actions run after SetStream, so size and reader are already in place when they scroll,
        // press keys or relayout.
        c.act(hex);
        EXPECT_EQ(hex.BytesPerLine(), c.bytesPerLine);
        EXPECT_EQ(hex.LineCount(), c.lineCount);
        EXPECT_EQ(hex.TopLine(), c.topLine);
        EXPECT_EQ(hex.CursorLine(), c.cursorLine);
        // maxReads bounds the running total of BlockReads at this point, and -1 skips the check.
        if (c.maxReads >= 0) {
            EXPECT_LE(hex.BlockReads(), std::uint64_t(c.maxReads));
        }
        // Cases with line -1 check only the layout numbers.
        if (c.line < 0) continue;
        const HexLine line = hex.Line(c.line);
        EXPECT_EQ(hex.AddressText(c.line), c.address);
        EXPECT_EQ(HexDumpLayout::HexText(line), c.hex);
        if (!c.chars.empty()) {
            EXPECT_EQ(HexDumpLayout::CharText(line), c.chars);
        }
    }
}

TEST(HexDumpLayout, DrawingAWindowTwiceReadsEachBlockOnce) {
    Source source;
    for (std::uint64_t i = 0; i < 3 * kHexBlockBytes; ++i) source.data.push_back(DataByte(i));
    source.readable = ~0ull;
    HexDumpLayout hex;
    hex.SetFontMetrics(kLetterHeight, kLetterWidth);
    hex.Layout(kNine, 40 * 16);  // 41 lines of 9 bytes from 2000: across the first boundary
    hex.SetStream(3 * kHexBlockBytes, source.Reader());
    hex.SetTopLine(2000 / 9);
    for (int paint = 0; paint < 2; ++paint)
        for (std::int64_t l = hex.TopLine(); l < hex.TopLine() + hex.VisibleLines(); ++l) hex.Line(l);
    EXPECT_EQ(hex.BlockReads(), 2u);
}

TEST(HexDumpLayout, ScrollingLineByLineReadsAtMostOneBlockPerMove) {
    Source source;
    for (std::uint64_t i = 0; i < 5 * kHexBlockBytes; ++i) source.data.push_back(DataByte(i));
    source.readable = ~0ull;
    for (int width : {kWide, kNine}) {  // lines that divide the block, and lines across it
        HexDumpLayout hex;
        hex.SetFontMetrics(kLetterHeight, kLetterWidth);
        hex.Layout(width, 30 * 16);
        hex.SetStream(5 * kHexBlockBytes, source.Reader());
        hex.LoadVisibleBlocks();
        for (int step : {1, -1}) {
            // The test scrolls 400 lines down and then 400 back up, with 31 visible lines, and
            // each single move may read at most one block.
            for (int move = 0; move < 400; ++move) {
                const std::uint64_t before = hex.BlockReads();
                hex.ScrollBy(step);
                hex.LoadVisibleBlocks();
                ASSERT_LE(hex.BlockReads() - before, 1u) << width << " " << hex.TopLine();
            }
        }
    }
}

}  // namespace
}  // namespace tarvik
