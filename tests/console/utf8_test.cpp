// SPDX-License-Identifier: GPL-3.0-or-later
// UTF-8 decoding: only the shortest form of a character is taken; anything else is marked invalid
// and gives U+FFFD, so no byte sequence can pass for a character it does not spell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"

namespace korvalen::console {
namespace {

struct Decoding {
  const char* name;
  std::string text;
  bool valid;
  std::vector<char32_t> characters;
};

class Utf8Decoding : public ::testing::TestWithParam<Decoding> {};

TEST_P(Utf8Decoding, GivesTheCharactersAndTellsWhetherTheTextIsValid) {
  const Decoding& d = GetParam();
  bool valid = !d.valid;
  EXPECT_EQ(DecodeUtf8(d.text, &valid), d.characters);
  EXPECT_EQ(valid, d.valid);
}

constexpr char32_t kBad = 0xFFFD;

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8Decoding,
    ::testing::Values(
        Decoding{"Ascii", "Ann", true, {'A', 'n', 'n'}},
        Decoding{"TwoThreeFourBytes",
                 "\xC3\xA9\xE2\x95\x90\xF0\x9F\x98\x80",
                 true,
                 {0xE9, 0x2550, 0x1F600}},
        Decoding{"HighestCharacter", "\xF4\x8F\xBF\xBF", true, {0x10FFFF}},
        Decoding{"StrayContinuation",
                 "\x80"
                 "A",
                 false,
                 {kBad, 'A'}},
        Decoding{"CutOffAtTheEnd", "A\xE2\x95", false, {'A', kBad, kBad}},
        // Found by fuzzing: these passed as valid and re-encoded differently.
        Decoding{"OverlongZero", std::string("\xC0\x80", 2), false, {kBad, kBad}},
        Decoding{"OverlongSlash", "\xE0\x80\xAF", false, {kBad, kBad, kBad}},
        Decoding{"OverlongFourBytes", "\xF0\x82\x82\xAC", false, {kBad, kBad, kBad, kBad}},
        Decoding{"SurrogateHalf", "\xED\xA0\x80", false, {kBad, kBad, kBad}},
        Decoding{"PastTheLastCharacter", "\xF4\x90\x80\x80", false, {kBad, kBad, kBad, kBad}},
        Decoding{"FourByteLeadF7", "\xF7\x8A\x8A\x8A", false, {kBad, kBad, kBad, kBad}}),
    [](const ::testing::TestParamInfo<Decoding>& p) { return std::string(p.param.name); });

TEST(Utf8ToCp437, AnOverlongFormIsNoCharacterOfTheText) {
  bool complete = true;
  EXPECT_EQ(Utf8ToCp437("\xC1\x81", '?', &complete), "??");  // not an "A"
  EXPECT_FALSE(complete);
}

// Every glyph typed as text gives its byte, but for the glyphs of the control codes 1-31, which
// would read as keys (Esc, Enter, Tab, Backspace, Ctrl+letters): those are dropped.
TEST(TypedTextToCp437, EveryGlyphButThoseOfTheControlCodes) {
  for (int b = 1; b < 256; ++b) {
    const std::optional<uint8_t> typed = TypedTextToCp437(Cp437ToUnicode(static_cast<uint8_t>(b)));
    if (b < 0x20) {
      EXPECT_FALSE(typed.has_value()) << b;
    } else {
      EXPECT_EQ(typed, std::optional<uint8_t>(static_cast<uint8_t>(b))) << b;
    }
  }
  EXPECT_FALSE(TypedTextToCp437(U'€').has_value());
  EXPECT_FALSE(TypedTextToCp437(0).has_value());
}

}  // namespace
}  // namespace korvalen::console
