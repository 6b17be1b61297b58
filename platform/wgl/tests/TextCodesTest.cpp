/*
 * Checks how TextCodes turns UTF-8 and UTF-16 text into 16-bit codes, dropping whatever is
 * malformed or not below the given count. The UTF-8 cases run as one parameterised test, while
 * UTF-16 has a single test around the limit.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wgl/TextCodes.h"

namespace wgl {
namespace {

using Codes = std::vector<std::uint16_t>;

struct Utf8Case {
  const char* text;
  Codes codes;
};

class Utf8Cases : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Cases, KeepsOnlyCodesThatHaveLists) {
  // With a count of 1110 the highest code kept is 1109, so 0x451 (1105) passes and the euro sign,
  // 0x20AC (8364), does not.
  EXPECT_EQ(TextCodes::fromUtf8(GetParam().text, 1110), GetParam().codes);
}

// Some literals are split because a hex escape takes in every hex digit after it: "\xAF" followed
// directly by "a" would be read as one escape.
INSTANTIATE_TEST_SUITE_P(Texts, Utf8Cases,
                         ::testing::Values(Utf8Case{"", {}}, Utf8Case{"Av 1", {'A', 'v', ' ', '1'}},
                                           Utf8Case{"\xD0\x96\xD1\x91", {0x416, 0x451}}, // Жё
                                           Utf8Case{"5\xE2\x82\xAC", {'5'}},     // € has no list
                                           Utf8Case{"\xF0\x9F\x98\x80x", {'x'}}, // beyond 16 bits
                                           Utf8Case{"\xC0\xAF"
                                                    "a",
                                                    {'a'}}, // overlong '/'
                                           Utf8Case{"\xED\xA0\x80"
                                                    "b",
                                                    {'b'}}, // encoded surrogate
                                           Utf8Case{"\x80\xBF"
                                                    "c\xFF",
                                                    {'c'}},          // stray bytes
                                           Utf8Case{"d\xD0", {'d'}}, // cut at the end
                                           Utf8Case{"\xD0"
                                                    "e",
                                                    {'e'}}), // cut before ASCII
                         [](const ::testing::TestParamInfo<Utf8Case>& info) {
                           return "case" + std::to_string(info.index);
                         });

TEST(TextCodes, Utf16DropsCodesAtOrAboveTheGlyphCount) {
  // 0x455 is 1109, the last code kept, and 0x456 is 1110, the first dropped. Both surrogate halves
  // are far above the limit, and the closing 0 is an ordinary code, not a terminator.
  const std::u16string text = {u'A', 0x455, 0x456, 0xD83D, 0xDE00, 0};
  EXPECT_EQ(TextCodes::fromUtf16(text, 1110), (Codes{'A', 0x455, 0}));
  EXPECT_EQ(TextCodes::fromUtf16(text, 0), Codes{});
}

} // namespace
} // namespace wgl
