// SPDX-License-Identifier: GPL-3.0-or-later
// A whole one-player game of ten rounds played through the real korvalen in a pseudo-terminal, in
// a folder of its own with a small test bank: once with the order and state of a folder copied by
// hand, once in a folder that korvabank alone made from the bank's source. The screens at the key
// moments and the files the game leaves. The game's clock runs a few times faster (the test-only
// KORVALEN_TEST_CLOCK_SPEED), so the game takes seconds; everything else is as a player has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "game/questions/question_file.h"
#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kQuestions = 45;
constexpr int kClockSpeed = 6;
constexpr const char* kF5 = "\x1b[15~";  // as an xterm sends it

// Question n's right answer is always the one that reads "Right", under a letter that goes round
// A, B, C, D; so the test can read the right letter off the screen.
char LetterOf(int n) {
  return static_cast<char>('A' + (n - 1) % 4);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> TestBank() {
  std::vector<QuestionRecord> records;
  for (int n = 1; n <= kQuestions; ++n) {
    QuestionRecord q;
    q.questionLines = {"Test question " + std::to_string(n) + "?", "Asked by the e2e test.", ""};
    for (size_t a = 0; a < 4; ++a) {
      q.answerTexts[a] =
          'A' + static_cast<int>(a) == LetterOf(n) ? "Right" : "Wrong " + std::to_string(a + 1);
    }
    q.answerLetter = LetterOf(n);
    records.push_back(q);
  }
  return question_file::QuestionFileBytes(records);
}

// The order 1 to the count, and a saved position past its end: the first start draws a new order.
std::vector<uint8_t> FreshOrder() {
  std::vector<uint8_t> bytes;
  for (int n = 1; n <= kQuestions; ++n)
    console::AppendLe32(bytes, std::bit_cast<uint32_t>(float(n)));
  return bytes;
}
std::vector<uint8_t> FreshState() {
  std::vector<uint8_t> bytes;
  console::AppendLe16(bytes, 0x7FFF);
  return bytes;
}

// A score as the game writes it: "##,###", right-aligned in six cells.
std::string ScoreField(int score) {
  std::string digits = std::to_string(score);
  if (digits.size() > 3) digits.insert(digits.size() - 3, ",");
  return std::string(6 - digits.size(), ' ') + digits;
}

// The same bank as a source a player writes, one question a row (question, answers A to D, the
// letter, the sport, a fact), for korvabank to compile.
std::string TestSource() {
  std::string text = "# The e2e test's own bank.\n";
  for (int n = 1; n <= kQuestions; ++n) {
    text += "Test question " + std::to_string(n) + "? Asked by the e2e test.";
    for (int a = 0; a < 4; ++a) {
      text += '\t';
      text += 'A' + a == LetterOf(n) ? "Right" : "Wrong " + std::to_string(a + 1);
    }
    text += std::string("\t") + LetterOf(n) + "\tTesting\tThe right answer reads Right.\n";
  }
  return text;
}

// How the test's game folder came to be.
enum class Made {
  // A copy of the built game folder with the test bank in place of the shipped one and the order
  // and state of a folder copied by hand: the first start draws the order itself.
  kByHand,
  // An empty folder, then `korvabank compile` and `korvabank fresh` alone, as a player makes a
  // folder for a bank of their own: the first start plays at once.
  kByKorvabank,
};

std::string MadeName(const ::testing::TestParamInfo<Made>& info) {
  return info.param == Made::kByHand ? "CopiedByHand" : "MadeByKorvabank";
}

class WholeGame : public ::testing::TestWithParam<Made> {
 protected:
  WholeGame()
      : folder(GetParam() == Made::kByHand ? GameFolder::Contents::kBuiltFiles
                                           : GameFolder::Contents::kNothing) {}

  void SetUp() override {
    if (GetParam() == Made::kByHand) {
      WriteBytes(folder / "KORVALEN.ANS", TestBank());
      WriteBytes(folder / "KORVALEN.QUE", FreshOrder());
      WriteBytes(folder / "KORVALEN.CFG", FreshState());
      return;
    }
    WriteBytes(folder / "mine.tsv", TestSource());
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"compile", "mine.tsv", "KORVALEN.ANS"},
          std::vector<std::string>{"fresh", "KORVALEN.ANS"}}) {
      const ToolRun run = RunTool(KORVALEN_KORVABANK, args, folder.Path());
      ASSERT_EQ(run.status, 0) << "korvabank " << args[0] << ": " << run.output;
    }
    ASSERT_EQ(folder.SavedPosition(), 1);
  }

  std::unique_ptr<PtyTerminal> Start() {
    ChildOptions options = Korvalen(folder);
    options.env = {{"KORVALEN_TEST_CLOCK_SPEED", std::to_string(kClockSpeed)}};
    return std::make_unique<PtyTerminal>(options);
  }

  GameFolder folder;
};

// Sends a key the game may throw away (a prompt that beeps before it waits discards what was typed
// during the beep) until the screen shows that it was taken.
bool SendUntil(PtyTerminal& term, std::string_view keys, const std::function<bool()>& taken,
               Clock::duration again = 2s) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    term.Send(keys);
    if (term.WaitFor(taken, again)) return true;
  }
  return false;
}

// A whole number in the text, blanks and the thousands comma aside; nothing while it is not one.
std::optional<int> Number(std::string text) {
  std::erase(text, ',');
  std::erase(text, ' ');
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::stoi(text);
}

// Texts at their places, all on the same screen: a screen arrives in several reads, so one text
// alone does not show that the rest of it is there yet.
struct At {
  int row;
  int column;
  std::string text;
};
::testing::AssertionResult Shows(PtyTerminal& term, const std::vector<At>& texts,
                                 Clock::duration timeout = kDefaultWait) {
  auto all = [&] {
    for (const At& at : texts) {
      if (term.Text(at.row, at.column, static_cast<int>(at.text.size())) != at.text) return false;
    }
    return true;
  };
  if (term.WaitFor(all, timeout)) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure();
  for (const At& at : texts) {
    const std::string shown = term.Text(at.row, at.column, static_cast<int>(at.text.size()));
    if (shown != at.text) {
      failure << "row " << at.row << " column " << at.column << ": \"" << shown << "\", not \""
              << at.text << "\"\n";
    }
  }
  return failure << term.Dump();
}

// The value in "OK ANN, here's your 250 pointer.", or nothing while the line is not complete.
std::optional<int> SpinValue(const PtyTerminal& term) {
  const std::string line = term.Text(3, 20, 38);
  const std::string head = "OK ANN, here's your ";
  const size_t end = line.find(" pointer.");
  if (line.compare(0, head.size(), head) != 0 || end == std::string::npos) return std::nullopt;
  return Number(line.substr(head.size(), end - head.size()));
}

// The letter of the answer that reads "Right" on rows 7 to 10, once all four are shown.
std::optional<char> RightLetter(const PtyTerminal& term) {
  for (int row = 7; row <= 10; ++row) {
    if (term.Text(row, 23, 24) == Padded("Right", 24)) return term.Text(row, 20, 1)[0];
  }
  return std::nullopt;
}

std::vector<int> OrderIn(const std::string& bytes) {
  std::vector<int> order;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    uint32_t bits = 0;
    for (int b = 0; b < 4; ++b) bits |= static_cast<uint32_t>(uint8_t(bytes[i + b])) << (8 * b);
    order.push_back(static_cast<int>(std::bit_cast<float>(bits)));
  }
  return order;
}

enum class Answer { kRight, kWrongThenReveal, kTimeUp };

TEST_P(WholeGame, TenRoundsForOnePlayerFromTheTitleToTheExitScreen) {
  auto term = Start();
  PtyTerminal& t = *term;

  // The title, until a key.
  ASSERT_TRUE(t.WaitForScreenText(Cp437("Hit any key to start"))) << t.Dump();
  EXPECT_TRUE(t.ScreenContains("T H E   S P O R T S   T R I V I A   Q U I Z")) << t.Dump();
  const size_t titleEnd = t.Output().size();
  t.Send(" ");

  // The game screen: the order is drawn where the folder holds none of its own, then the sound
  // prompt. A folder made by korvabank goes straight to the prompt: no screen on the way shows the
  // shuffle's notice.
  bool shuffleShown = false;
  ASSERT_TRUE(t.WaitFor([&] {
    shuffleShown = shuffleShown || t.Text(25, 1, 19) == "Shuffling questions";
    return t.Text(3, 20, 31) == "Do you want the sound on (Y/N)?" &&
           t.Text(25, 71, 9) == "Sound ON ";
  })) << t.Dump();
  const bool shuffleSent = t.Output().find("Shuffling questions", titleEnd) != std::string::npos;
  EXPECT_EQ(shuffleSent, GetParam() == Made::kByHand);
  if (GetParam() == Made::kByKorvabank) {
    EXPECT_FALSE(shuffleShown);
  }
  ASSERT_TRUE(SendUntil(t, "y", [&] { return t.Text(3, 21, 23) == "How many players (1-4)?"; }))
      << t.Dump();
  EXPECT_EQ(t.Text(25, 71, 9), "Sound ON ");

  // The players: one, named ANN in the line editor.
  ASSERT_TRUE(SendUntil(t, "1", [&] { return t.Text(3, 21, 9) == "Player #1"; })) << t.Dump();
  t.Send("ANN");
  ASSERT_TRUE(t.WaitForText(3, 32, "ANN")) << t.Dump();
  t.Send("\r");
  ASSERT_TRUE(Shows(t, {{3, 20, "ANN, hit any key to start spinner."}, {20, 22, "ANN"}}));

  std::vector<int> asked;
  int score = 0;
  for (int round = 1; round <= 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Answer way = round == 2   ? Answer::kWrongThenReveal
                       : round == 3 ? Answer::kTimeUp
                                    : Answer::kRight;
    ASSERT_TRUE(t.WaitForText(3, 20, "ANN, hit any key to start spinner.")) << t.Dump();
    // The prompt beeps before it waits, and throws away what came during the beep; a second
    // key that lands in the spinner only stops it.
    ASSERT_TRUE(SendUntil(
        t, " ", [&] { return t.Text(3, 20, 28) == "Hit any key to stop spinner."; }, 300ms))
        << t.Dump();
    // Stopped a little later every round, so it stops on different values.
    t.WaitFor([] { return false; }, std::chrono::milliseconds(round * 47 % 300));
    t.Send(" ");
    std::optional<int> value, record;
    std::optional<char> right;
    ASSERT_TRUE(t.WaitFor([&] {
      return (value = SpinValue(t)) && (right = RightLetter(t)) &&
             (record = Number(t.Text(24, 43, 3)));
    })) << t.Dump();
    EXPECT_TRUE(std::set<int>({100, 250, 500, 750, 1000}).contains(*value)) << *value;
    asked.push_back(*record);
    EXPECT_TRUE(Shows(t, {{24, 34, "Question "},
                          {25, 1, (round < 10 ? "Round  " : "Round ") + std::to_string(round)}}));
    if (way == Answer::kRight) {
      // Typed while the answers are shown alone: waiting in the buffer, it counts in the
      // first second of the countdown, with nothing lost. In the first round it is typed as a
      // small letter, before any countdown has switched the game's Caps Lock on: it counts all
      // the same.
      t.Send(std::string(1, round == 1 ? static_cast<char>(*right - 'A' + 'a') : *right));
      ASSERT_TRUE(t.WaitForText(3, 36, "CORRECT")) << t.Dump();
      // The score has counted up once the next turn's prompt (or the winner) is there.
      ASSERT_TRUE(t.WaitFor([&] {
        return t.Text(3, 20, 34) == "ANN, hit any key to start spinner." ||
               t.Text(12, 32, 17) == "And the winner is";
      })) << t.Dump();
      const int before = score;
      const auto shown = Number(t.Text(21, 19, 6));
      ASSERT_TRUE(shown) << t.Dump();
      score = *shown;
      if (round == 1) {
        EXPECT_EQ(t.Text(21, 19, 6), ScoreField(*value)) << t.Dump();
      } else {
        // Later rounds allow for a slow machine: the gain is the value less 5 a second.
        EXPECT_LE(score - before, *value);
        EXPECT_GE(score - before, *value - 100);
        EXPECT_EQ((*value - (score - before)) % 5, 0);
      }
    } else {
      if (way == Answer::kWrongThenReveal) {
        t.Send(std::string(1, *right == 'A' ? 'B' : 'A'));
      }
      // No points: the score stays, and the reveal is offered.
      ASSERT_TRUE(Shows(t,
                        {{8, 20, "F5 for correct answer"},
                         {9, 20, "or any other key to continue"},
                         {21, 19, ScoreField(score)}},
                        30s));
      if (way == Answer::kWrongThenReveal) {
        t.Send(kF5);
        ASSERT_TRUE(Shows(t, {{7, 20, "The correct answer is:"},
                              {8, 20, std::string(1, *right) + ". Right"},
                              {10, 25, "Hit any key to continue"},
                              {14, 20, "Test question "}}));
      }
      t.Send(" ");
    }
  }

  // The winner, the play-again question, the exit question.
  ASSERT_TRUE(Shows(t, {{12, 32, "And the winner is"},
                        {13, 38, "ANN"},
                        {14, 32, "Play again (Y/N)"},
                        {21, 19, ScoreField(score)}}));
  t.Send("n");
  ASSERT_TRUE(t.WaitForText(21, 31, "Exit to DOS (Y/N)?")) << t.Dump();
  t.Send("y");

  // The high-score table over the grey exit screen, then the program ends by itself.
  ASSERT_TRUE(Shows(t, {{9, 25, "Thanks for Playing Korvalen 95"},
                        {2, 30, "ANN"},
                        {2, 45, ScoreField(score)},
                        {3, 30, std::string(21, ' ')},
                        {1, 29, " High Scores to date. "}}));
  const auto exit = t.WaitExit();
  ASSERT_TRUE(exit.has_value()) << t.Dump();
  EXPECT_EQ(exit->Status(), 0);
  EXPECT_FALSE(t.AltScreen());

  // The files it leaves: the order it drew and walked, the position after ten questions, the
  // high scores.
  const std::vector<int> order = OrderIn(folder.Read("KORVALEN.QUE"));
  ASSERT_EQ(order.size(), size_t{kQuestions});
  EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), size_t{kQuestions});
  EXPECT_EQ(*std::min_element(order.begin(), order.end()), 1);
  EXPECT_EQ(*std::max_element(order.begin(), order.end()), kQuestions);
  EXPECT_EQ(std::vector<int>(order.begin(), order.begin() + 10), asked)
      << "the questions were asked in the order drawn";
  EXPECT_EQ(folder.Read("KORVALEN.CFG").size(), 2u);
  EXPECT_EQ(folder.SavedPosition(), 11) << "ten questions asked";
  std::istringstream table(folder.Read("KORVALEN.WIN"));
  std::string name, points;
  std::getline(table, name);
  std::getline(table, points);
  EXPECT_EQ(name, "ANN\r");
  EXPECT_EQ(Number(points.substr(0, points.find('\r'))), score);
}

INSTANTIATE_TEST_SUITE_P(Folders, WholeGame, ::testing::Values(Made::kByHand, Made::kByKorvabank),
                         MadeName);

}  // namespace
}  // namespace korvalen::e2e
