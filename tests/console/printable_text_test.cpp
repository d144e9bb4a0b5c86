// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace korvalen::console {
namespace {

// Runs a table of byte strings through PrintableText and compares each result with the expected
// text: control characters and bytes that do not form valid UTF-8 come out as a backslash, x and
// two hex digits, while valid printable text passes unchanged.
struct Case {
  const char* name;
  std::string text;
  std::string printable;
};

class Printable : public ::testing::TestWithParam<Case> {};

TEST_P(Printable, ControlsAreShownNotSent) {
  EXPECT_EQ(PrintableText(GetParam().text), GetParam().printable);
}

// Where a hex digit would follow an escape, the literal is split, since \x9b2 would be read as one
// escape; the explicit length 7 keeps the string from ending at its leading zero byte.
INSTANTIATE_TEST_SUITE_P(
    Texts, Printable,
    ::testing::Values(
        Case{"PlainAndUtf8StayAsTheyAre", "/home/zo\xc3\xab/K\xe2\x99\xaa",
             "/home/zo\xc3\xab/K\xe2\x99\xaa"},
        // The folder name that set the terminal's title: ESC ] 0 ; ... BEL.
        Case{"TitleSequence", "/tmp/\x1b]0;pwned\x07/x", "/tmp/\\x1b]0;pwned\\x07/x"},
        Case{"EveryC0ControlAndDel", std::string("\x00\x01\x09\x0a\x0d\x1f\x7f", 7),
             "\\x00\\x01\\x09\\x0a\\x0d\\x1f\\x7f"},
        // U+009B is a control sequence introducer to a terminal that reads C1 controls.
        Case{"C1ControlsAsUtf8",
             "a\xc2\x9b"
             "2J\xc2\x85",
             "a\\xc2\\x9b2J\\xc2\\x85"},
        Case{"BytesThatAreNotUtf8", "\x9b\xff\xc3", "\\x9b\\xff\\xc3"},
        Case{"OverlongAndSurrogate", "\xc0\x9b\xed\xa0\x80", "\\xc0\\x9b\\xed\\xa0\\x80"},
        Case{"FourBytesAtTheEnd", "x\xf0\x9f\x8e\xb2", "x\xf0\x9f\x8e\xb2"},
        Case{"CutOffAtTheEnd", "x\xf0\x9f\x8e", "x\\xf0\\x9f\\x8e"}),
    [](const auto& c) { return std::string(c.param.name); });

TEST(PrintableLines, KeepsLineFeedsOnly) {
  // A carriage return is escaped even right before a line feed.
  EXPECT_EQ(PrintableLines("one \x1b[2J\ntwo\r\n"), "one \\x1b[2J\ntwo\\x0d\n");
}

}  // namespace
}  // namespace korvalen::console
