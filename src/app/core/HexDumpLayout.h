// The layout and paging of the hex view, without drawing: how many bytes fit on a line for
// a client size, font and column switches, which line is on top and which holds the
// cursor, what the keys, a click and the scroll bar (65,536 steps) do, and the text of each
// line (offset, hex bytes, characters). Bytes come from the data source in aligned
// 2048-byte blocks, read only when a line needs one that is not held, so a file of any
// size opens at once. The Qt control (THexDump) only measures the font and draws.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace tarvik {

inline constexpr std::uint32_t kHexBlockBytes = 2048;
inline constexpr int kHexScrollSteps = 65536;
inline constexpr int kHexMaxBytesPerLine = 16;
// Address column width in characters ("%8Xh" and a gap).
inline constexpr int kHexAddressChars = 10;

enum class HexKey { PageUp, PageDown, End, Home, Up, Down };

// Reads up to into.size() bytes from offset; returns how many came (fewer at the end of the
// data or when the rest cannot be read).
using HexBlockReader = std::function<std::uint32_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

// One line's bytes; a byte the source did not deliver is not readable.
struct HexLine {
    std::uint64_t offset = 0;
    int count = 0;
    std::array<std::uint8_t, kHexMaxBytesPerLine> bytes{};
    std::array<bool, kHexMaxBytesPerLine> readable{};
};

class HexDumpLayout {
public:
    bool ShowAddress = true;
    bool ShowCharacters = true;

    // Attaches the data and resets the view: cursor and top line 0, then a new layout.
    void SetStream(std::uint64_t dataSize, HexBlockReader reader);
    // Forgets the data (before its source goes away): no lines, moves do nothing.
    void Clear();
    // From the font: LineHeight is the letter's height + 2, CharWidth its width + 1.
    void SetFontMetrics(int letterHeight, int letterWidth);
    // Bytes per line, visible and total lines for the client area (kept for later layouts).
    void Layout(int clientWidth, int clientHeight);
    // Layout again with the last client size (after a column switch or a new font).
    void Relayout() { Layout(clientWidth_, clientHeight_); }

    bool HasData() const { return hasData_; }
    std::uint64_t DataSize() const { return dataSize_; }
    int LineHeight() const { return lineHeight_; }
    int CharWidth() const { return charWidth_; }
    int VisibleLines() const { return visibleLines_; }
    int BytesPerLine() const { return bytesPerLine_; }
    std::int64_t LineCount() const { return lineCount_; }
    std::int64_t TopLine() const { return topLine_; }
    std::int64_t CursorLine() const { return cursorLine_; }
    double ScrollScale() const { return double(lineCount_) / kHexScrollSteps; }
    // Left edge of the hex part and of the character part, in pixels.
    int AddressWidth() const { return ShowAddress ? kHexAddressChars * charWidth_ : 0; }
    int CharactersLeft() const { return bytesPerLine_ * charWidth_ * 3 + AddressWidth(); }

    // Moving. Each returns how many lines the top line moved (negative: up; 0: not at all).
    std::int64_t SetCursor(std::int64_t line);
    std::int64_t SetTopLine(std::int64_t line);
    std::int64_t Key(HexKey key);
    std::int64_t Click(int y);
    // The scroll bar: lines up or down, and the thumb dragged or set; the cursor stays.
    std::int64_t ScrollBy(std::int64_t lines);
    std::int64_t ScrollToThumb(int position);
    std::int64_t LineStep() const { return 1; }
    std::int64_t PageStep() const { return visibleLines_ - 1; }
    // The thumb position (0 to 65535) of the top line.
    int Thumb() const;

    // Line L's bytes, through the block buffer.
    HexLine Line(std::int64_t line);
    // "%8Xh": the line's byte offset right-aligned in eight upper-case hex digits, then "h".
    std::string AddressText(std::int64_t line) const;
    // Two upper-case hex digits per byte ("??" when unreadable), separated by tabs.
    static std::string HexText(const HexLine& line);
    // Printable ASCII as it is, other bytes as '.', unreadable ones as a blank.
    static std::string CharText(const HexLine& line);
    // Reads the blocks of the lines in the window now, so that drawing them reads nothing.
    void LoadVisibleBlocks();

    // Block reads from the source since the stream was attached (for measurements).
    std::uint64_t BlockReads() const { return blockReads_; }

private:
    struct Block {
        std::int64_t index = -1;  // block number, -1: empty
        std::uint32_t got = 0;    // bytes the source delivered
        std::uint64_t used = 0;   // last use, for replacing the oldest
        std::array<std::uint8_t, kHexBlockBytes> bytes{};
    };
    // A few blocks, so a window across a block boundary is drawn without reading again.
    static constexpr std::size_t kHeldBlocks = 3;

    const Block& BlockOf(std::uint64_t offset);
    void ResetBlocks();

    HexBlockReader reader_;
    bool hasData_ = false;
    std::uint64_t dataSize_ = 0;
    int lineHeight_ = 0;
    int charWidth_ = 1;
    int clientWidth_ = 0;
    int clientHeight_ = 0;
    int visibleLines_ = 1;
    int bytesPerLine_ = 1;
    std::int64_t lineCount_ = 0;
    std::int64_t topLine_ = 0;
    std::int64_t cursorLine_ = 0;
    std::array<Block, kHeldBlocks> blocks_{};
    std::uint64_t useClock_ = 0;
    std::uint64_t blockReads_ = 0;
};

}  // namespace tarvik
