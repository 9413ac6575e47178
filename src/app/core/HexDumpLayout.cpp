// The hex view's layout, moves and block buffer.
#include "app/core/HexDumpLayout.h"

#include "util/Hex.h"

#include <algorithm>
#include <cmath>

namespace tarvik {

void HexDumpLayout::SetStream(std::uint64_t dataSize, HexBlockReader reader) {
    reader_ = std::move(reader);
    hasData_ = true;
    dataSize_ = dataSize;
    cursorLine_ = 0;
    topLine_ = 0;
    ResetBlocks();
    blockReads_ = 0;
    Relayout();
}

void HexDumpLayout::Clear() {
    SetStream(0, {});
    hasData_ = false;
}

void HexDumpLayout::SetFontMetrics(int letterHeight, int letterWidth) {
    lineHeight_ = letterHeight + 2;
    charWidth_ = std::max(1, letterWidth + 1);
    Relayout();
}

void HexDumpLayout::Layout(int clientWidth, int clientHeight) {
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
    if (lineHeight_ < 1) return;
    visibleLines_ = std::max(0, clientHeight) / lineHeight_ + 1;
    int columns = std::max(0, clientWidth) / charWidth_;
    if (ShowAddress) columns -= kHexAddressChars;
    bytesPerLine_ = std::clamp(columns / (ShowCharacters ? 4 : 3), 1, kHexMaxBytesPerLine);
    lineCount_ = static_cast<std::int64_t>(dataSize_ / bytesPerLine_ + (dataSize_ % bytesPerLine_ != 0 ? 1 : 0));
    // The lines moved under the top and the cursor: keep both on lines that exist.
    if (lineCount_ == 0) {
        topLine_ = cursorLine_ = 0;
    } else {
        topLine_ = std::min(topLine_, lineCount_ - 1);
        cursorLine_ = std::min(cursorLine_, lineCount_ - 1);
    }
}

std::int64_t HexDumpLayout::SetCursor(std::int64_t line) {
    if (lineCount_ == 0 || line == cursorLine_) return 0;
    cursorLine_ = std::clamp<std::int64_t>(line, 0, lineCount_ - 1);
    if (cursorLine_ < topLine_) return SetTopLine(cursorLine_);
    if (cursorLine_ >= topLine_ + visibleLines_ - 1)
        // The cursor in the last band that is whole (the last one may be cut).
        return SetTopLine(std::min(cursorLine_, cursorLine_ + 2 - visibleLines_));
    return 0;
}

std::int64_t HexDumpLayout::SetTopLine(std::int64_t line) {
    if (lineCount_ == 0 || line == topLine_) return 0;
    const std::int64_t before = topLine_;
    topLine_ = std::clamp<std::int64_t>(line, 0, lineCount_ - 1);
    return topLine_ - before;
}

std::int64_t HexDumpLayout::Key(HexKey key) {
    if (!hasData_) return 0;
    switch (key) {
    case HexKey::PageUp: return SetCursor(cursorLine_ - visibleLines_);
    case HexKey::PageDown: return SetCursor(cursorLine_ + visibleLines_);
    case HexKey::End: return SetCursor(lineCount_ - 1);
    case HexKey::Home: return SetCursor(0);
    case HexKey::Up: return SetCursor(cursorLine_ - 1);
    case HexKey::Down: return SetCursor(cursorLine_ + 1);
    }
    return 0;
}

std::int64_t HexDumpLayout::Click(int y) {
    if (!hasData_ || lineHeight_ < 1) return 0;
    return SetCursor(std::max(0, y) / lineHeight_ + topLine_);
}

std::int64_t HexDumpLayout::ScrollBy(std::int64_t lines) {
    if (!hasData_) return 0;
    return SetTopLine(topLine_ + lines);
}

std::int64_t HexDumpLayout::ScrollToThumb(int position) {
    if (!hasData_) return 0;
    return SetTopLine(std::llround(std::clamp(position, 0, kHexScrollSteps - 1) * ScrollScale()));
}

int HexDumpLayout::Thumb() const {
    if (lineCount_ == 0) return 0;
    return static_cast<int>(std::clamp<long long>(std::llround(topLine_ / ScrollScale()), 0, kHexScrollSteps - 1));
}

void HexDumpLayout::ResetBlocks() {
    for (Block& block : blocks_) block.index = -1;
}

const HexDumpLayout::Block& HexDumpLayout::BlockOf(std::uint64_t offset) {
    const auto index = static_cast<std::int64_t>(offset / kHexBlockBytes);
    ++useClock_;
    for (Block& block : blocks_)
        if (block.index == index) {
            block.used = useClock_;
            return block;
        }
    Block& block = *std::min_element(blocks_.begin(), blocks_.end(),
                                     [](const Block& a, const Block& b) { return a.used < b.used; });
    block.index = index;
    block.used = useClock_;
    block.bytes.fill(0);
    const std::uint64_t start = std::uint64_t(index) * kHexBlockBytes;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(kHexBlockBytes, dataSize_ - start));
    block.got = reader_ ? std::min<std::uint32_t>(reader_(start, std::span(block.bytes).first(wanted)), wanted) : 0;
    ++blockReads_;
    return block;
}

HexLine HexDumpLayout::Line(std::int64_t line) {
    HexLine out;
    if (line < 0 || line >= lineCount_) return out;
    out.offset = std::uint64_t(line) * bytesPerLine_;
    out.count = static_cast<int>(std::min<std::uint64_t>(bytesPerLine_, dataSize_ - out.offset));
    // A line across a block boundary takes each byte from its own block.
    for (int i = 0; i < out.count; ++i) {
        const std::uint64_t at = out.offset + i;
        const Block& block = BlockOf(at);
        const std::uint32_t inBlock = static_cast<std::uint32_t>(at % kHexBlockBytes);
        out.readable[i] = inBlock < block.got;
        out.bytes[i] = block.bytes[inBlock];
    }
    return out;
}

std::string HexDumpLayout::AddressText(std::int64_t line) const {
    std::string digits = tarvik::HexText(std::uint64_t(std::max<std::int64_t>(line, 0)) * bytesPerLine_);
    if (digits.size() < 8) digits.insert(0, 8 - digits.size(), ' ');
    return digits + "h";
}

std::string HexDumpLayout::HexText(const HexLine& line) {
    std::string out;
    for (int i = 0; i < line.count; ++i) {
        if (i > 0) out += '\t';
        out += line.readable[i] ? ByteToHex(line.bytes[i]) : "??";
    }
    return out;
}

std::string HexDumpLayout::CharText(const HexLine& line) {
    std::string out;
    for (int i = 0; i < line.count; ++i) {
        const std::uint8_t b = line.bytes[i];
        out += !line.readable[i] ? ' ' : b >= 0x20 && b < 0x7F ? char(b) : '.';
    }
    return out;
}

void HexDumpLayout::LoadVisibleBlocks() {
    if (!hasData_ || lineCount_ == 0) return;
    const std::int64_t last = std::min(lineCount_, topLine_ + visibleLines_) - 1;
    for (std::uint64_t at = std::uint64_t(topLine_) * bytesPerLine_;
         at < std::min<std::uint64_t>(dataSize_, std::uint64_t(last + 1) * bytesPerLine_);
         at = (at / kHexBlockBytes + 1) * kHexBlockBytes)
        BlockOf(at);
}

}  // namespace tarvik
