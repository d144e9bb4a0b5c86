// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvalen::console {
namespace {

// Stand-ins for the terminal layer's special key codes.
constexpr int kF1Code = 1001;
constexpr int kHomeCode = 1002;
constexpr int kF10Code = 1003;

// The table from terminal codes to game keys; a code missing from it, such as 999 in the cases
// below, gives no key.
KeyDecoder MakeDecoder() {
  return KeyDecoder({{kF1Code, key::kF1}, {kHomeCode, key::kHome}, {kF10Code, key::kF10}});
}

TerminalInput C(char32_t c) {
  return TerminalInput::Character(c);
}
TerminalInput K(int code) {
  return TerminalInput::Key(code);
}
// A read that found no input. It tells the decoder that a sequence begun with Esc will not go on.
const TerminalInput kNothing = TerminalInput::Nothing();

// One decoder takes all the inputs, so a sequence may span several of them. What is still pending
// after the last input is not returned, which is why cases such as EscAlone end with kNothing.
std::vector<KeyCode> Decode(const std::vector<TerminalInput>& inputs) {
  KeyDecoder decoder = MakeDecoder();
  std::vector<KeyCode> out;
  for (const auto& in : inputs) decoder.Feed(in, out);
  return out;
}

struct Case {
  // Becomes part of the test's name, so it must be unique and made of letters and digits.
  std::string name;
  std::vector<TerminalInput> inputs;
  std::vector<KeyCode> keys;
};

class KeyDecoderTable : public ::testing::TestWithParam<Case> {};

TEST_P(KeyDecoderTable, Decodes) {
  EXPECT_EQ(Decode(GetParam().inputs), GetParam().keys);
}

// Keys without a character are negative PC scan codes: F1 is -59 and Alt+N is -49. Alt arrives as
// Esc followed by the key, so Esc and n give the single key -49. Esc, O, 1 could still become a
// sequence after the O; the 1 rules that out, and the result is Alt+O (-24) and then '1' (49).
const Case kCases[] = {
    {"Letters", {C('a'), C('N')}, {97, 78}},
    {"EnterAsCrOrLf", {C('\r'), C('\n')}, {13, 13}},
    {"BackspaceAsBsOrDel", {C(8), C(127)}, {8, 8}},
    {"Tab", {C('\t')}, {9}},
    {"ControlCharacters", {C(1), C(26)}, {1, 26}},
    {"NulIsNoKey", {C(0), C('x')}, {'x'}},
    {"UnicodeToCodePage437", {C(U'é'), C(U'ü'), C(U'░'), C(U'£')}, {130, 129, 176, 156}},
    {"UnmappableDropped", {C(U'€'), C(U'中'), C('x')}, {'x'}},
    // Typed glyphs whose code page 437 code is a control code are text: a ← is no Esc, a ♪ no
    // Enter, a ◘ no Backspace, a ○ no Tab.
    {"GlyphsOfControlCodesDropped",
     {C(U'←'), C(U'♪'), C(U'◘'), C(U'○'), C(U'☺'), C(U'•'), C(U'▼'), C(U'→'), C('x')},
     {'x'}},
    {"GlyphsAboveTheControlCodesKept", {C(U'⌂'), C(U'\u00A0'), C(U'ÿ')}, {127, 255, 152}},
    {"AltGlyphDropped", {C(27), C(U'←'), C('x')}, {'x'}},
    {"EscAlone", {C(27), kNothing}, {27}},
    {"EscTwice", {C(27), C(27), kNothing}, {27, 27}},
    {"AltLetters",
     {C(27), C('n'), C(27), C('N'), C(27), C('r'), C(27), C('c')},
     {-49, -49, -19, -46}},
    {"AltDigits", {C(27), C('1'), C(27), C('0'), C(27), C('=')}, {-120, -129, -131}},
    {"AltUnmappableDropped", {C(27), C(U'é'), C('x')}, {'x'}},
    {"UnknownCsiSwallowed", {C(27), C('['), C('1'), C(';'), C('2'), C('A'), C('x')}, {'x'}},
    {"AltOpenBracket", {C(27), C('['), kNothing}, {-26}},
    {"CsiCutShortDropped", {C(27), C('['), C('1'), kNothing, C('x')}, {'x'}},
    {"UnknownSs3Swallowed", {C(27), C('O'), C('x'), C('y')}, {'y'}},
    {"AltO", {C(27), C('O'), kNothing}, {-24}},
    {"AltOThenADigit", {C(27), C('O'), C('1')}, {-24, 49}},
    {"SpecialKeys", {K(kF1Code), K(kHomeCode)}, {-59, -71}},
    {"UnknownSpecialKeyDropped", {K(999), C('x')}, {'x'}},
    {"AltFunctionKeys", {C(27), K(kF1Code), C(27), K(kF10Code)}, {-104, -113}},
    {"EscBeforeOtherKeysIsDropped", {C(27), K(kHomeCode)}, {-71}},
    {"NothingIsNothing", {kNothing, kNothing}, {}},
};

INSTANTIATE_TEST_SUITE_P(Keys, KeyDecoderTable, ::testing::ValuesIn(kCases),
                         [](const auto& caseInfo) { return caseInfo.param.name; });

TEST(KeyDecoderTest, TellsHowLongTheNextReadMayWait) {
  KeyDecoder decoder = MakeDecoder();
  std::vector<KeyCode> out;
  EXPECT_EQ(decoder.Wants(), KeyDecoder::Want::kNone);
  decoder.Feed(C(27), out);
  // After a lone Esc only input that is already there may join it, so the Esc key itself is not
  // held up.
  EXPECT_EQ(decoder.Wants(), KeyDecoder::Want::kImmediate);
  decoder.Feed(C('['), out);
  // After Esc and [ a longer sequence is likely, and its remaining characters may come a little
  // later.
  EXPECT_EQ(decoder.Wants(), KeyDecoder::Want::kShortWait);
  decoder.Feed(C('5'), out);
  EXPECT_EQ(decoder.Wants(), KeyDecoder::Want::kShortWait);
  decoder.Feed(C('~'), out);
  EXPECT_EQ(decoder.Wants(), KeyDecoder::Want::kNone);
  decoder.Feed(C(27), out);
  decoder.Feed(C('O'), out);
  EXPECT_EQ(decoder.Wants(), KeyDecoder::Want::kImmediate);
  // The unknown sequence Esc [ 5 ~ was swallowed whole, and the last Esc O is still undecided.
  EXPECT_TRUE(out.empty());
}

// Without a limit on its length, a sequence with no final character would swallow everything typed
// after it.
TEST(KeyDecoderTest, AnEndlessSequenceIsLetGo) {
  KeyDecoder decoder = MakeDecoder();
  std::vector<KeyCode> out;
  decoder.Feed(C(27), out);
  decoder.Feed(C('['), out);
  // 100 is well past the limit of 32, so most of these come out as keys.
  for (int i = 0; i < 100; ++i) decoder.Feed(C('1'), out);
  EXPECT_EQ(decoder.Wants(), KeyDecoder::Want::kNone);
  // What followed the first 32 parameter characters comes through as typed.
  EXPECT_FALSE(out.empty());
  EXPECT_EQ(out.back(), '1');
}

// The result is the negated scan code, the same for small and capital letters; 0 means that Alt
// with this character is no key. 127 stands for Backspace, scan code 14.
TEST(AltKeyTest, LettersFollowThePcScanCodes) {
  EXPECT_EQ(AltKey('a'), -30);
  EXPECT_EQ(AltKey('Z'), -44);
  EXPECT_EQ(AltKey('-'), -130);
  EXPECT_EQ(AltKey('/'), -53);
  EXPECT_EQ(AltKey(127), -14);
  EXPECT_EQ(AltKey(U'é'), 0);
}

}  // namespace
}  // namespace korvalen::console
