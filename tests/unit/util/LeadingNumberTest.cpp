// The leading-number rule of the item properties: digits at the start, low 32 bits.
#include "util/LeadingNumber.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(LeadingNumber32, TakesTheDigitsAtTheStartOnly) {
    const struct {
        std::string text;
        std::uint32_t value;
    } cases[] = {
        {"4096", 4096},
        {"4096x", 4096},              // digits followed by a letter
        {"4096 bytes", 4096},
        {"", 0},                      // an empty field
        {"x12", 0},                   // no digits at the start
        {" 12", 0},                   // a blank is not a digit
        {"-5", 0},                    // nor a sign
        {"0012", 12},
        {"4294967295", 0xFFFFFFFFu},  // the largest 32-bit value
        {"4294967296", 0},            // 2^32: the low 32 bits
        {"4294967297", 1},
        {"99999999999", 1215752191},  // 0x174876E7FF -> 0x4876E7FF
        {"123456789012345678901234567890", 0x4E3F0AD2u},  // far past 64 bits, still the low 32
    };
    for (const auto& c : cases) EXPECT_EQ(LeadingNumber32(c.text), c.value) << '"' << c.text << '"';
}

}  // namespace
}  // namespace tarvik
