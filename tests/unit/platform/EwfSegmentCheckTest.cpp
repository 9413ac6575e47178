// The chain of sections of an EWF segment file: whole ("next" or "done" at its end), cut
// short (with the length its sections give), or damaged in a way that is libewf's to name.
#include "platform/EwfSegmentCheck.h"
#include "util/ByteView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace tarvik::platform {
namespace {

struct Section {
    const char* type;
    std::uint64_t size;  // with its descriptor; "next"/"done" take 76 bytes
};

// A segment: the 13-byte file header, then each section at the end of the one before.
std::vector<std::uint8_t> segment(const std::vector<Section>& sections) {
    std::vector<std::uint8_t> bytes(13, 0);
    std::memcpy(bytes.data(), "EVF\x09\x0D\x0A\xFF\x00\x01\x01\x00", 11);
    for (const auto& s : sections) {
        const std::uint64_t at = bytes.size();
        const bool last = !std::strcmp(s.type, "next") || !std::strcmp(s.type, "done");
        bytes.resize(at + (last ? 76 : s.size), 0);
        std::memcpy(bytes.data() + at, s.type, std::strlen(s.type));
        putLE(bytes, at + 0x10, last ? at : at + s.size, 8);
        putLE(bytes, at + 0x18, last ? 0 : s.size, 8);
    }
    return bytes;
}

EwfSegmentChain walk(const std::vector<std::uint8_t>& bytes) {
    return WalkEwfSections(bytes.size(), [&](std::uint64_t offset, std::span<std::uint8_t> out) {
        if (offset > bytes.size() || bytes.size() - offset < out.size()) return false;
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
        return true;
    });
}

using End = EwfSegmentChain::End;

TEST(EwfSegmentCheck, AWholeSegmentEndsInNextOrDone) {
    const auto middle = segment({{"data", 1128}, {"sectors", 5000}, {"table", 228}, {"next", 0}});
    EXPECT_EQ(walk(middle).end, End::Next);
    const auto last = segment({{"data", 1128}, {"sectors", 900}, {"hash", 112}, {"done", 0}});
    EXPECT_EQ(walk(last).end, End::Done);
    // "nextx" is no "next".
    auto odd = segment({{"data", 1128}, {"nextx", 100}, {"done", 0}});
    EXPECT_EQ(walk(odd).end, End::Done);
}

TEST(EwfSegmentCheck, ASegmentCutShortSaysHowLongItsSectionsRun) {
    const auto whole = segment({{"data", 1128}, {"sectors", 5000}, {"table", 228}, {"next", 0}});
    const std::uint64_t sectorsAt = 13 + 1128;
    const struct {
        std::size_t keep;
        std::uint64_t needs;
    } cases[] = {
        {sectorsAt + 3000, sectorsAt + 5000},          // inside the sectors section
        {sectorsAt + 40, sectorsAt + 76},               // inside its descriptor
        {whole.size() - 1, whole.size()},               // the closing "next" is one byte short
        {13, 13 + 76},                                  // only the file header
    };
    for (const auto& c : cases) {
        const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
        const auto chain = walk(cut);
        EXPECT_EQ(chain.end, End::CutShort) << c.keep;
        EXPECT_EQ(chain.needs, c.needs) << c.keep;
    }
}

TEST(EwfSegmentCheck, AChainThatDoesNotMoveOnOrClaimsTheMostBytesEndsCleanly) {
    auto loop = segment({{"data", 1128}, {"next", 0}});
    putLE(loop, 13 + 0x10, 13, 8);  // points at itself
    EXPECT_EQ(walk(loop).end, End::Unreadable);
    auto huge = segment({{"data", 1128}, {"next", 0}});
    putLE(huge, 13 + 0x18, UINT64_MAX, 8);
    const auto chain = walk(huge);
    EXPECT_EQ(chain.end, End::CutShort);
    EXPECT_EQ(chain.needs, UINT64_MAX);
}

}  // namespace
}  // namespace tarvik::platform
