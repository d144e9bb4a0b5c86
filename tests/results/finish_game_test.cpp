// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/results/finish_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "game/questions/question_bank.h"
#include "game/results/high_scores.h"
#include "platforms/virtual/virtual_platform.h"
#include "results_fixture.h"

namespace korvalen {
namespace {

using console::KeyCode;
namespace key = console::key;

// Drives FinishGame, the end of one game, with scripted keys on a virtual platform and checks
// which way it went, what was on screen, how often it beeped and what it wrote to disk. A test
// sets the scores, queues keys by clock tick and runs FinishGame. A normal return means a further
// game, and a ProgramExit exception means the player left; Finish turns the two into an End value.
// The checks then read the recorded screens, the speaker log and the files in the fixture's
// folder, so keys must be queued before the call and checks made after it.
enum class End { kFurtherGame, kLeft };

// A game ended at question position 31 of a 600-question order: no new order is due.
class FinishTest : public ResultsTest {
 protected:
  FinishTest() {
    // The file starts with position 5, low byte first, while the game in memory stands at 31, so a
    // later reading of 31 proves that FinishGame saved it. The length 6 is given because the text
    // holds a zero byte, at which a plain literal would end.
    WriteFile(kStateFile, std::string("\x05\x00keep", 6));
    game.bank.questionCount = 600;
    game.state.questionPosition = 31;
    // Players are numbered from 1, so slot 0 is an empty filler.
    game.state.playerNames = {"", "Ann", "Bob", "Cy", "Di"};
    game.state.playerCount = 4;
  }

  // Takes the scores in player order and shifts them by one: scores[0] goes to player 1. Slot 0 of
  // playerScores is left as it was.
  void SetScores(const std::array<int16_t, 4>& scores) {
    for (size_t s = 0; s < 4; ++s) game.state.playerScores[s + 1] = scores[s];
  }

  // The keys arrive one by one, 100 ticks apart, while the questions wait.
  End Finish(const std::vector<KeyCode>& keys) {
    for (size_t i = 0; i < keys.size(); ++i) {
      // Ticks count from the start of the platform's clock, not from the moment of the call: the
      // first key comes at 100, the second at 200. A test that runs FinishGame more than once on
      // one platform needs its own offset.
      platform.PressAtTick(100 * static_cast<int64_t>(i + 1), keys[i]);
    }
    try {
      FinishGame(game);
      return End::kFurtherGame;
    } catch (const console::ProgramExit& exit) {
      // Leaving counts as a normal end only with status 0. The check does not stop the test, so
      // the caller still gets kLeft and can compare the rest.
      EXPECT_EQ(exit.status, 0);
      return End::kLeft;
    }
  }

  // Counts only the 400 Hz spans in the speaker log, so sounds at other frequencies do not disturb
  // the expected numbers.
  int Beeps() const {
    return static_cast<int>(
        std::count_if(platform.SpeakerLog().begin(), platform.SpeakerLog().end(),
                      [](const console::SpeakerSpan& s) { return s.freqHz == 400; }));
  }
  // Searches the recorded screens, not just the last one, because the winner box or the table may
  // have been painted over by the time FinishGame ends. Row and column count from 1.
  bool EverShown(int row, int column, const std::string& text) const {
    return std::any_of(platform.screens.begin(), platform.screens.end(),
                       [&](const console::ScreenImage& s) {
                         return TextOf(s, row, column, static_cast<int>(text.size())) == text;
                       });
  }
  bool TableShown() const { return EverShown(1, 29, " High Scores to date. "); }
  bool WinnerShown() const { return EverShown(12, 32, "And the winner is"); }
  // Reads the first two bytes as a low-byte-first word. The casts to unsigned keep a byte of 0x80
  // or more from turning negative and spoiling the sum. The file must hold at least two bytes.
  int SavedPosition() {
    const std::string cfg = ReadFile(kStateFile);
    return static_cast<uint8_t>(cfg[0]) | (static_cast<uint8_t>(cfg[1]) << 8);
  }
};

struct FinishCase {
  const char* label;
  std::array<int16_t, 4> scores;
  SoundMode sound;
  std::vector<KeyCode> keys;
  End end;
  bool winner;  // the winner box and the play-again question came
  bool table;   // the high-score table was shown and written
  // 400 Hz beeps over the whole run, not per question.
  int beeps;
  SoundMode soundAfter;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in failure messages
// instead of the raw bytes of the struct. It has to stay in the namespace of FinishCase.
void PrintTo(const FinishCase& c, std::ostream* os) {
  *os << c.label;
}

class FinishGameKeys : public FinishTest, public ::testing::WithParamInterface<FinishCase> {};

TEST_P(FinishGameKeys, AnswersHelpAndSound) {
  const FinishCase& c = GetParam();
  SetScores(c.scores);
  game.state.soundMode = c.sound;

  EXPECT_EQ(Finish(c.keys), c.end);

  // A key left over would mean that a question was skipped or that the run ended earlier than the
  // case describes.
  EXPECT_EQ(platform.PendingKeys(), 0u) << "every key was taken";
  EXPECT_EQ(WinnerShown(), c.winner);
  EXPECT_EQ(TableShown(), c.table);
  // The fixture creates no high-score file of its own here, so its existence shows that this run
  // wrote one.
  EXPECT_EQ(std::filesystem::exists(folder / kHighScoreFile), c.table);
  EXPECT_EQ(Beeps(), c.beeps);
  EXPECT_EQ(game.state.soundMode, c.soundAfter);
  EXPECT_EQ(SavedPosition(), 31);
  // Saving the position may touch only the first word; the bytes after it must survive.
  EXPECT_EQ(ReadFile(kStateFile).substr(2), "keep");
  if (c.end == End::kFurtherGame) {
    EXPECT_TRUE(game.state.newGame);
    EXPECT_EQ(game.bank.savedPosition, 31);
  }
}

// Bob and Cy tie at 800, so these cases have a winner and two scores worth recording.
const std::array<int16_t, 4> kScored = {0, 800, 800, 0};
const std::array<int16_t, 4> kNoneAbove0 = {0, 0, 0, 0};
constexpr SoundMode kOn = SoundMode::kOn;
constexpr SoundMode kOff = SoundMode::kOff;
constexpr SoundMode kClicks = SoundMode::kClicksOnly;

// The beeps add up by step: one for the winner, one each time a question is asked, one more on
// leaving. "Leave" gives 1 + 1 + 1 + 1 = 4, while "NoScoreLeavingStillShowsTheTable" has no winner
// and no first question, so 1 + 1 = 2. The table is missing only where nobody scored above 0 and
// the player stays. Labels become test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, FinishGameKeys,
    ::testing::Values(
        // winner beep + question beep, then the table
        FinishCase{"PlayAgain", kScored, kOn, {'Y'}, End::kFurtherGame, true, true, 2, kOn},
        FinishCase{
            "PlayAgainLowerCase", kScored, kOn, {'y'}, End::kFurtherGame, true, true, 2, kOn},
        // N twice: the finished game's scores are still recorded
        FinishCase{"StayWithoutPlayingAgain",
                   kScored,
                   kOn,
                   {'N', 'n'},
                   End::kFurtherGame,
                   true,
                   true,
                   3,
                   kOn},
        FinishCase{"Leave", kScored, kOn, {'n', 'Y'}, End::kLeft, true, true, 4, kOn},
        FinishCase{"LeaveLowerCase", kScored, kOn, {'N', 'y'}, End::kLeft, true, true, 4, kOn},
        FinishCase{"EscAnswersNoThenYes",
                   kScored,
                   kOn,
                   {key::kEsc, key::kEsc},
                   End::kLeft,
                   true,
                   true,
                   4,
                   kOn},
        FinishCase{"OtherKeysNeitherAnswerNorBeep",
                   kScored,
                   kOn,
                   {'x', 'Q', key::kEnter, key::kF5, ' ', key::AltLetter('N'), 'Y'},
                   End::kFurtherGame,
                   true,
                   true,
                   2,
                   kOn},
        FinishCase{"NoScoreGoesStraightToTheExitQuestion",
                   kNoneAbove0,
                   kOn,
                   {'n'},
                   End::kFurtherGame,
                   false,
                   false,
                   1,
                   kOn},
        FinishCase{"NegativeScoresAreNoWinners",
                   {-5, 0, -20, 0},
                   kOn,
                   {'Y'},
                   End::kLeft,
                   false,
                   true,
                   2,
                   kOn},
        FinishCase{"NoScoreLeavingStillShowsTheTable",
                   kNoneAbove0,
                   kOn,
                   {key::kEsc},
                   End::kLeft,
                   false,
                   true,
                   2,
                   kOn},
        // F1 shows the page; a key closes it and the question beeps and waits again
        FinishCase{"HelpAtPlayAgain",
                   kScored,
                   kOn,
                   {key::kF1, key::kEsc, 'Y'},
                   End::kFurtherGame,
                   true,
                   true,
                   3,
                   kOn},
        FinishCase{"HelpAtExit",
                   kScored,
                   kOn,
                   {'N', key::kF1, 'x', 'N'},
                   End::kFurtherGame,
                   true,
                   true,
                   4,
                   kOn},
        // F2: off, so no beep; on again, a beep
        FinishCase{"SoundToggledTwice",
                   kScored,
                   kOn,
                   {key::kF2, key::kF2, 'Y'},
                   End::kFurtherGame,
                   true,
                   true,
                   3,
                   kOn},
        FinishCase{"SoundSwitchedOnAtTheExitQuestion",
                   kNoneAbove0,
                   kOff,
                   {key::kF2, 'N'},
                   End::kFurtherGame,
                   false,
                   false,
                   1,
                   kOn},
        FinishCase{"ClicksOnlyStaysAndBeepsAgain",
                   kScored,
                   kClicks,
                   {key::kF2, 'Y'},
                   End::kFurtherGame,
                   true,
                   true,
                   3,
                   kClicks},
        FinishCase{"SilentLeaving", kScored, kOff, {'N', 'Y'}, End::kLeft, true, true, 0, kOff}),
    [](const ::testing::TestParamInfo<FinishCase>& p) { return std::string(p.param.label); });

// Covers a tie between two players, a tie of all four, a winner in the first and last place, and a
// winner beside a negative score.
TEST_F(FinishTest, TheWinnerIsTheHighestScoreAndOfATieTheLowerPlayerNumber) {
  struct Case {
    std::array<int16_t, 4> scores;
    std::string name;
  };
  const std::vector<Case> cases = {{{0, 800, 800, 0}, "Bob"},
                                   {{500, 0, 0, 0}, "Ann"},
                                   {{100, 200, 300, 400}, "Di"},
                                   {{950, 950, 950, 950}, "Ann"},
                                   {{-5, 3, 0, 0}, "Bob"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetScores(c.scores);
    // The cases share one screen, so it is wiped to blanks of attribute 7 first. Without this, the
    // box of the case before could satisfy the checks.
    console.FillRegion(1, 1, 25, 80, 7);
    // Queued without a tick, since the clock has already moved on after the first case.
    platform.Press('Y');
    FinishGame(game);

    // The winner box spans rows 10 to 16 and columns 25 to 55. Codes 201 and 188 are the top left
    // and bottom right double-line corners of the DOS character set, and the next two checks look
    // at the blank cells just inside them.
    EXPECT_EQ(At(10, 25), (console::ScreenCell{201, 30}));
    EXPECT_EQ(At(16, 55), (console::ScreenCell{188, 30}));
    EXPECT_EQ(At(11, 26), (console::ScreenCell{' ', 30}));
    EXPECT_EQ(At(15, 54), (console::ScreenCell{' ', 30}));
    EXPECT_EQ(Text(12, 32, 17), "And the winner is");
    EXPECT_EQ(At(12, 32).attribute, 30);
    std::string row13(29, ' ');
    // The inside of the box is columns 26 to 54, 29 cells, so taking 26 from the screen column
    // gives the offset in this row. Comparing the full width also shows that nothing else stands
    // beside the name.
    row13.replace(static_cast<size_t>(console::CentredColumn(c.name) - 26), c.name.size(), c.name);
    EXPECT_EQ(Text(13, 26, 29), row13);
    EXPECT_EQ(At(13, 40).attribute, 30);
    EXPECT_EQ(Text(14, 32, 16), "Play again (Y/N)");
    EXPECT_EQ(At(14, 32).attribute, 31);
    EXPECT_EQ(At(17, 25), (console::ScreenCell{' ', 7}));  // no exit box
  }
}

TEST_F(FinishTest, TheQuestionComesASecondAfterTheWinnerAndTheTableStandsTwo) {
  SetScores(kScored);
  EXPECT_EQ(Finish({'Y'}), End::kFurtherGame);
  const auto& log = platform.SpeakerLog();
  ASSERT_EQ(log.size(), 2u);
  // The PC timer ticks about 18.2 times a second, so 18 ticks are the second of pause and 36 the
  // two seconds of the table. The key comes at tick 100, hence 100 + 36 below.
  EXPECT_GE(log[1].StartTick() - log[0].EndTick(), 18);
  EXPECT_GE(platform.NowTick(), 100 + 36);
  EXPECT_EQ(Text(1, 29, 22), " High Scores to date. ");
  EXPECT_EQ(Text(2, 30, 3), "Bob");
  EXPECT_EQ(Text(3, 30, 2), "Cy");
}

TEST_F(FinishTest, NoAndNoStillRecordsTheScores) {
  SetScores({0, 800, 800, 0});
  EXPECT_EQ(Finish({'N', 'N'}), End::kFurtherGame);
  // Five ranks are written, a name line and then the score between spaces. Unfilled ranks have an
  // empty name and 0, and Ann and Di, who scored 0, are not named. The tied players keep their
  // player order.
  EXPECT_EQ(ReadFile("KORVALEN.WIN"),
            "Bob\r\n 800 \r\nCy\r\n 800 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n");
  EXPECT_GE(platform.NowTick(), 200 + 36);  // the table stands before the further game
  // The exit box below the winner box, the table above both.
  EXPECT_EQ(At(19, 25), (console::ScreenCell{201, 30}));
  EXPECT_EQ(At(23, 55), (console::ScreenCell{188, 30}));
  EXPECT_EQ(At(20, 26), (console::ScreenCell{' ', 30}));
  EXPECT_EQ(Text(21, 31, 18), "Exit to DOS (Y/N)?");
  EXPECT_EQ(At(21, 31).attribute, 30);
  EXPECT_EQ(Text(12, 32, 17), "And the winner is");
  EXPECT_EQ(Text(1, 29, 22), " High Scores to date. ");
}

TEST_F(FinishTest, HelpPageFiveAtPlayAgainAndSixAtExit) {
  struct Case {
    std::vector<KeyCode> keys;
    std::string title;
  };
  for (const Case& c :
       {Case{{key::kF1}, "Play again help"}, Case{{'N', key::kF1}, "Exit to DOS help"}}) {
    SCOPED_TRACE(c.title);
    SetScores(kScored);
    // The second case runs on the same platform after the first was broken off, so its keys are
    // timed from the current tick and not from 0.
    const int64_t start = platform.NowTick();
    for (size_t i = 0; i < c.keys.size(); ++i) {
      platform.PressAtTick(start + 100 * static_cast<int64_t>(i + 1), c.keys[i]);
    }
    // The script ends while the page waits for its key.
    EXPECT_THROW(FinishGame(game), console::ScriptExhausted);
    EXPECT_NE(platform.RowText(1).find(c.title), std::string::npos) << platform.RowText(1);
  }
}

TEST_F(FinishTest, AKeyTypedDuringTheWinnerPauseAnswers) {
  SetScores(kScored);
  // Tick 5 falls within the pause of at least 18 ticks before the question. The key must wait in
  // the buffer: were it thrown away, the script would run out. Both beeps still come, so the
  // question is asked all the same.
  platform.PressAtTick(5, 'Y');
  EXPECT_EQ(Finish({}), End::kFurtherGame);
  EXPECT_EQ(Beeps(), 2);
}

TEST_F(FinishTest, LeavingKeepsTheTableAboveTheClosingLines) {
  SetScores(kScored);
  EXPECT_EQ(Finish({'N', 'Y'}), End::kLeft);
  const auto closing = std::find_if(
      platform.screens.begin(), platform.screens.end(), [](const console::ScreenImage& s) {
        return TextOf(s, 9, 25, 30) == "Thanks for Playing Korvalen 95";
      });
  // Stops the test if the closing lines never appeared, since the checks below dereference the
  // iterator.
  ASSERT_NE(closing, platform.screens.end());
  EXPECT_EQ(TextOf(*closing, 1, 29, 22), " High Scores to date. ");
  EXPECT_EQ(TextOf(*closing, 2, 30, 3), "Bob");
  // These two cells lay in the winner box and the exit box. Their new blanks and attributes show
  // that the closing screen painted over both, while the table rows above stayed.
  EXPECT_EQ((*closing)[console::CellIndex(14, 32)], (console::ScreenCell{' ', 112}));
  EXPECT_EQ((*closing)[console::CellIndex(22, 31)], (console::ScreenCell{' ', 15}));
  EXPECT_EQ(ReadFile("KORVALEN.WIN").substr(0, 5), "Bob\r\n");
}

TEST_F(FinishTest, AFailedTableSaveDoesNotStopTheFurtherGame) {
  // A directory under the file's name makes the save fail. The failure has to be noted once in
  // saveFailures and the further game must still begin.
  std::filesystem::create_directory(folder / "KORVALEN.WIN");
  SetScores(kScored);
  EXPECT_EQ(Finish({'Y'}), End::kFurtherGame);
  EXPECT_EQ(game.saveFailures.size(), 1u);
  EXPECT_TRUE(game.state.newGame);
}

}  // namespace
}  // namespace korvalen
