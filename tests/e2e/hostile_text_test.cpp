// SPDX-License-Identifier: GPL-3.0-or-later
// Every byte in a question, its answers and the stored high-score names reaches the terminal as
// its code page 437 glyph (or its plain-text stand-in where the locale is not UTF-8), never as a
// control code. The bytes the game writes to the terminal are read back: outside the terminal's
// own escape sequences and cursor moves there is no C0 or C1 control, and the text is valid UTF-8.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/cp437.h"
#include "game_session.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

constexpr int kQuestionBytes = 3 * 36;
constexpr int kAnswerBytes = 4 * 24;
constexpr int kNameBytes = 14;  // as many as the table shows of a name

// Where the first control code that is not part of an escape sequence or one of the terminal's
// cursor moves (BS, TAB, LF, CR) stands in the output, and what it is; empty when there is none.
// In a UTF-8 locale the text must be valid UTF-8 without C1 controls (U+0080-U+009F); elsewhere it
// must be plain ASCII.
std::string FirstControlLeak(std::string_view out, bool utf8) {
  auto at = [&](size_t i, const std::string& what) {
    const size_t from = i < 16 ? 0 : i - 16;
    std::string context;
    for (size_t k = from; k < std::min(out.size(), i + 16); ++k) {
      const auto b = static_cast<uint8_t>(out[k]);
      context +=
          b >= 0x20 && b < 0x7F ? std::string(1, static_cast<char>(b)) : "\\x" + std::to_string(b);
    }
    return what + " at byte " + std::to_string(i) + ": " + context;
  };
  size_t i = 0;
  while (i < out.size()) {
    const auto b = static_cast<uint8_t>(out[i]);
    if (b == 0x1B) {
      if (i + 1 >= out.size()) return at(i, "an escape sequence cut off");
      const auto next = static_cast<uint8_t>(out[i + 1]);
      size_t j = i + 2;
      if (next == '[') {
        // CSI: parameters, intermediates, one final byte.
        while (j < out.size() && out[j] >= 0x30 && out[j] <= 0x3F) ++j;
        while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
        if (j >= out.size() || out[j] < 0x40 || out[j] > 0x7E)
          return at(j, "a broken CSI sequence");
        i = j + 1;
      } else if (next == ']') {
        // OSC: printable text up to BEL or ESC backslash.
        while (j < out.size() && static_cast<uint8_t>(out[j]) >= 0x20 && out[j] != 0x7F) ++j;
        if (j < out.size() && out[j] == 0x07) {
          i = j + 1;
        } else if (j + 1 < out.size() && out[j] == 0x1B && out[j + 1] == '\\') {
          i = j + 2;
        } else {
          return at(j, "a broken OSC sequence");
        }
      } else if (next >= 0x20 && next <= 0x2F) {
        // Intermediates and a final byte: the character set selections.
        while (j < out.size() && out[j] >= 0x20 && out[j] <= 0x2F) ++j;
        if (j >= out.size() || out[j] < 0x30 || out[j] > 0x7E) return at(j, "a broken escape");
        i = j + 1;
      } else if (next >= 0x30 && next <= 0x7E) {
        i += 2;  // ESC 7, ESC 8, ESC =, ESC >, ...
      } else {
        return at(i, "an escape followed by a control");
      }
      continue;
    }
    if (b < 0x20 || b == 0x7F) {
      if (b == 0x08 || b == 0x09 || b == 0x0A || b == 0x0D) {
        ++i;
        continue;
      }
      return at(i, "a C0 control");
    }
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (!utf8) return at(i, "a byte outside ASCII");
    // One UTF-8 character, in its shortest form.
    int length = b >= 0xC2 && b <= 0xDF   ? 2
                 : b >= 0xE0 && b <= 0xEF ? 3
                 : b >= 0xF0 && b <= 0xF4 ? 4
                                          : 0;
    if (length == 0 || i + static_cast<size_t>(length) > out.size()) return at(i, "invalid UTF-8");
    char32_t cp = b & (length == 2 ? 0x1F : length == 3 ? 0x0F : 0x07);
    for (int k = 1; k < length; ++k) {
      const auto c = static_cast<uint8_t>(out[i + static_cast<size_t>(k)]);
      if ((c & 0xC0) != 0x80) return at(i, "invalid UTF-8");
      cp = (cp << 6) | (c & 0x3F);
    }
    const char32_t shortest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < shortest || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return at(i, "invalid UTF-8");
    if (cp <= 0x9F) return at(i, "a C1 control");
    i += static_cast<size_t>(length);
  }
  return {};
}

TEST(ControlLeaks, TheCheckFindsWhatItShould) {
  EXPECT_EQ(FirstControlLeak("\x1b[1;5H\x1b(B\x1b[?1049h\x1b=\r\nAB\b\t", true), "");
  EXPECT_EQ(FirstControlLeak("\x1b]104\x07\x1b]0;t\x1b\\", true), "");
  EXPECT_EQ(FirstControlLeak("\xe2\x98\xba\xc3\xbf", true), "");
  EXPECT_NE(FirstControlLeak("a\x07", true), "");
  EXPECT_NE(FirstControlLeak("\x1b\x1c", true), "");
  EXPECT_NE(FirstControlLeak("\x1b[1\n;5H", true), "");
  EXPECT_NE(FirstControlLeak("\x9b", true), "");
  EXPECT_NE(FirstControlLeak("\xc2\x9b", true), "");
  EXPECT_NE(FirstControlLeak("\xc0\x80", true), "");
  EXPECT_NE(FirstControlLeak("\xe2\x98\xba", false), "");
}

// The bytes that a question, its answers and four stored names of one game hold.
struct HostileText {
  std::string question;              // the three lines, 108 bytes
  std::string answers;               // the four answers, 96 bytes
  std::vector<std::string> names{};  // four names of 14 bytes
};

// A bank of 45 records whose first holds the hostile text and whose answer is A; the others are
// copies. The order is 1 to 45 and play resumes at position 1.
void WriteBank(const GameFolder& folder, const HostileText& text) {
  std::vector<uint8_t> record(text.question.begin(), text.question.end());
  record.insert(record.end(), text.answers.begin(), text.answers.end());
  record.push_back('A');
  std::vector<uint8_t> bank = {45, 0};
  for (int r = 0; r < 45; ++r) bank.insert(bank.end(), record.begin(), record.end());
  WriteFile(folder, "KORVALEN.ANS", bank);
  WriteFile(folder, "KORVALEN.QUE", OrderBytes(45));
  folder.SetSavedPosition(1);
  // The names in quotes, with scores a game can beat only at the bottom of the table.
  std::string table;
  for (size_t n = 0; n < text.names.size(); ++n)
    table += "\"" + text.names[n] + "\"\r\n " + std::to_string(1900 - 100 * n) + " \r\n";
  table += "Weak\r\n 1 \r\n";
  WriteFile(folder, "KORVALEN.WIN", std::vector<uint8_t>(table.begin(), table.end()));
}

bool CountdownRunning(const PtyTerminal& term, bool utf8) {
  if (utf8) return BarSpent(term) == 0;
  // The plain-text stand-in of both bar characters is #.
  for (int i = 0; i < kBarSeconds; ++i) {
    if (term.At(kBarTop + i, kBarColumn).character != '#') return false;
  }
  return true;
}

// What a cell shows for a byte: its glyph in a UTF-8 locale (a blank for 0 and 32); otherwise
// some printable ASCII character.
void ExpectShownAs(const PtyTerminal& term, int row, int column, uint8_t byte, bool utf8,
                   const std::string& where) {
  const Cell cell = term.At(row, column);
  if (utf8) {
    EXPECT_EQ(cell.glyph, console::Cp437ToUnicode(byte))
        << where << ": byte " << int{byte} << " at " << row << "," << column;
  } else {
    EXPECT_TRUE(cell.glyph >= U' ' && cell.glyph < 0x7F)
        << where << ": byte " << int{byte} << " shows as " << static_cast<uint32_t>(cell.glyph);
  }
}

// One game from the title to the end: the hostile question answered right, the game ended with
// Esc at the next turn, and the table of high scores shown on the way out.
void PlayHostileGame(const HostileText& text, bool utf8) {
  GameFolder folder;
  WriteBank(folder, text);
  ChildOptions options = Faster(Korvalen(folder, {"NOSOUND"}), 4);
  if (!utf8) options.env.emplace_back("LANG", "C");
  PtyTerminal term(options);
  const std::string mode = utf8 ? "UTF-8" : "C locale";

  ASSERT_TRUE(ToTurnPrompt(term)) << mode << "\n" << term.Dump();
  ASSERT_TRUE(InSpinner(term)) << mode << "\n" << term.Dump();
  term.Send(" ");
  ASSERT_TRUE(term.WaitFor([&] { return CountdownRunning(term, utf8); })) << mode << "\n"
                                                                          << term.Dump();
  for (int b = 0; b < kQuestionBytes; ++b) {
    ExpectShownAs(term, 14 + b / 36, 20 + b % 36, static_cast<uint8_t>(text.question[b]), utf8,
                  mode + " question");
  }
  for (int b = 0; b < kAnswerBytes; ++b) {
    ExpectShownAs(term, 7 + b / 24, 23 + b % 24, static_cast<uint8_t>(text.answers[b]), utf8,
                  mode + " answer");
  }

  term.Send("A");
  ASSERT_TRUE(term.WaitForScreenText("hit any key to start spinner.")) << mode << "\n"
                                                                       << term.Dump();
  term.Send("\x1b");
  ASSERT_TRUE(term.WaitForScreenText("Play again (Y/N)")) << mode << "\n" << term.Dump();
  term.Send("n");
  ASSERT_TRUE(term.WaitForScreenText("Exit to DOS (Y/N)?")) << mode << "\n" << term.Dump();
  term.Send("y");
  ASSERT_TRUE(term.WaitForScreenText(" High Scores to date. ")) << mode << "\n" << term.Dump();
  // The four names hold the top four places, in the table's rows 2 to 5 from column 30.
  ASSERT_TRUE(term.WaitFor([&] { return term.At(5, 50).character == '0'; })) << term.Dump();
  for (size_t n = 0; n < text.names.size(); ++n) {
    for (int b = 0; b < kNameBytes; ++b) {
      ExpectShownAs(term, 2 + static_cast<int>(n), 30 + b,
                    static_cast<uint8_t>(text.names[n][static_cast<size_t>(b)]), utf8,
                    mode + " name " + std::to_string(n));
    }
  }
  term.Send(" ");  // ends the closing screen's wait
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << mode << "\n" << term.Dump();
  EXPECT_EQ(status->Status(), 0);
  ExpectTerminalRestored(term);
  EXPECT_EQ(FirstControlLeak(term.Output(), utf8), "") << mode;
}

// Bytes in an order that puts the controls first: C0, then DEL and everything above it, then
// printable ASCII.
std::string ControlsFirst(std::string_view leaveOut = "") {
  std::string bytes;
  auto add = [&](int b) {
    if (leaveOut.find(static_cast<char>(b)) == std::string_view::npos)
      bytes += static_cast<char>(b);
  };
  for (int b = 0; b < 0x20; ++b) add(b);
  for (int b = 0x7F; b < 0x100; ++b) add(b);
  for (int b = 0x20; b < 0x7F; ++b) add(b);
  return bytes;
}

std::string Cycle(const std::string& bytes, size_t from, size_t length) {
  std::string out;
  for (size_t i = 0; i < length; ++i) out += bytes[(from + i) % bytes.size()];
  return out;
}

TEST(HostileText, EveryByteReachesTheTerminalAsAGlyphAndNeverAsAControl) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  // A name cannot hold the line ends or the Ctrl-Z that ends the text; the quotes around it
  // cannot stand inside, nor a comma (the name is written back without quotes), and a blank is
  // not shown at its end.
  const std::string nameBytes = ControlsFirst(std::string("\r\n\x1a\", ", 6));

  // Three games in UTF-8 between them show every byte in a question, in an answer and (all but
  // printable ASCII) in a name; a fourth in the C locale shows every byte that is not printable
  // ASCII in its question and answers, and the controls in its names.
  std::vector<HostileText> texts;
  for (size_t g = 0; g < 3; ++g) {
    HostileText t{Cycle(every, g * kQuestionBytes, kQuestionBytes),
                  Cycle(every, g * kAnswerBytes, kAnswerBytes)};
    for (size_t n = 0; n < 4; ++n)
      t.names.push_back(Cycle(nameBytes, (g * 4 + n) * kNameBytes, kNameBytes));
    texts.push_back(t);
  }
  const std::string controls = ControlsFirst();
  HostileText plain{controls.substr(0, kQuestionBytes),
                    controls.substr(kQuestionBytes, kAnswerBytes)};
  for (size_t n = 0; n < 4; ++n)
    plain.names.push_back(Cycle(nameBytes, n * kNameBytes, kNameBytes));

  // The games run side by side: each spends most of its time in the game's own pauses.
  std::vector<std::thread> games;
  for (const HostileText& t : texts) games.emplace_back([&t] { PlayHostileGame(t, true); });
  games.emplace_back([&plain] { PlayHostileGame(plain, false); });
  for (auto& g : games) g.join();
}

}  // namespace
}  // namespace korvalen::e2e
