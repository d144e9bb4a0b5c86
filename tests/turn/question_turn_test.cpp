// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/turn/question_turn.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "game/questions/question_bank.h"
#include "support/fixture_game.h"

namespace korvalen {
namespace {

namespace key = console::key;
using console::CellIndex;
using console::TickStartNs;

// Looks at the keyboard in every second of the countdown: 1 answer look, 18 full looks between the
// ticks, 1 full look before the click, then 3 answer looks (after the click, after the bar cell,
// after the penalty).
constexpr int kPollsPerSecond = 23;
// Looks are counted from 1 over the whole countdown: look 5 of second 3 is 2 * 23 + 5 = 51, and
// the last one, look 23 of second 20, is 460.
int PollNumber(int second, int pollInSecond) {
  return (second - 1) * kPollsPerSecond + pollInSecond;
}
// When a look happens, in ticks from the start of the countdown.
int64_t PollTick(int second, int pollInSecond) {
  // A second lasts 19 ticks. Looks 1 and 2 share its first tick, looks 2 to 20 come one tick
  // apart, and looks 21 to 23 all fall 19 ticks in, where the next second begins. Look 5 of second
  // 3 is at 38 + 3 = 41.
  const int64_t start = int64_t{19} * (second - 1);
  if (pollInSecond == 1) return start;
  if (pollInSecond <= 20) return start + pollInSecond - 2;
  return start + 19;
}

class QuestionTurnTest : public ::testing::Test {
 protected:
  QuestionTurnTest() {
    LoadQuestion(game);  // position 1: record 2, "Nine" (C) is right
    game.state.playerScores[1] = 300;
    // A value no case uses as a score, so it shows whether RunCountdown has written this field.
    game.turnStartScore = -7;
    game.state.spinValue = 500;
  }

  testing::FixtureGame f;
  Game& game = f.game;
};

TEST_F(QuestionTurnTest, ShowAnswersPutsUpTheTurnsQuestion) {
  struct Case {
    SoundMode mode;
    int16_t round;
    // A place in the fixture's question order, not a record number: positions 1, 2 and 3 draw
    // records 2, 3 and 1.
    int16_t position;
    const char* label;
    const char* roundLabel;
    const char* questionLabel;
    const char* answerA;
  };
  const std::vector<Case> cases = {
      {SoundMode::kOn, 3, 1, "Sound ON ", "Round  3", "Question   2", "A. Seven"},
      {SoundMode::kClicksOnly, 10, 2, "Sound OFF", "Round 10", "Question   3", "A. Ice hockey"},
      {SoundMode::kOff, 1, 3, "Sound OFF", "Round  1", "Question   1", "A. Brazil"},
  };
  for (const auto& c : cases) {
    testing::FixtureGame g;
    g.game.state.soundMode = c.mode;
    g.game.state.roundNumber = c.round;
    g.game.state.questionPosition = c.position;
    g.game.state.spinValue = 750;
    g.console.SetColor(15, 0);  // as the spinner leaves it
    // No LoadQuestion call comes first: ShowAnswers fetches the record for the position itself, as
    // the recordNumber check below shows.
    ShowAnswers(g.game);
    EXPECT_EQ(g.platform.NowTick(), 18);
    EXPECT_EQ(testing::CellText(g.console, 3, 20, 32), "OK Ann, here's your 750 pointer.");
    EXPECT_EQ(g.console.cells()[CellIndex(3, 20)].attribute, 15);
    // Clicks-only counts as off for the label, although clicks are still heard in that mode.
    EXPECT_EQ(testing::CellText(g.console, 25, 71, 9), c.label);
    EXPECT_EQ(g.console.cells()[CellIndex(25, 71)].attribute, 15);
    EXPECT_EQ(g.game.recordNumber, g.CurrentRecord());
    const std::string answerA = testing::Padded(c.answerA, 27);
    EXPECT_EQ(testing::CellText(g.console, 7, 20, 27), answerA);
    for (int i = 0; i < 4; ++i) {
      const auto& record = g.game.question;
      EXPECT_EQ(testing::CellText(g.console, 7 + i, 20, 27),
                std::string(1, static_cast<char>('A' + i)) + ". " +
                    record.answerTexts[static_cast<size_t>(i)]);
      // Column 46 is the last of the 27 cells, 20 + 27 - 1, so the padding has to carry the colour
      // as well.
      EXPECT_EQ(g.console.cells()[CellIndex(7 + i, 46)].attribute, 15);  // trailing blanks too
    }
    EXPECT_EQ(testing::CellText(g.console, 25, 1, 8), c.roundLabel);
    EXPECT_EQ(testing::CellText(g.console, 24, 34, 12), c.questionLabel);
    for (int column = 34; column < 46; ++column) {
      EXPECT_EQ(g.console.cells()[CellIndex(24, column)].attribute, 7 * 16 + 1);
    }
    EXPECT_EQ(g.console.CurrentAttribute(), 15);
    // The question itself is not shown yet.
    EXPECT_EQ(g.console.cells()[CellIndex(14, 20)].character, 0);
  }
}

// Three rounds of 19 ticks make 57. Each click opens its round, at ticks 0, 19 and 38, whereas a
// countdown click closes its second. Silence must take just as long, so the clock is checked
// before the early continue.
TEST_F(QuestionTurnTest, PreviewIsThreeClicksAndFiftySevenTicksInEveryMode) {
  for (SoundMode mode : {SoundMode::kOn, SoundMode::kClicksOnly, SoundMode::kOff}) {
    testing::FixtureGame g;
    g.game.state.soundMode = mode;
    PreviewAnswers(g.game);
    EXPECT_EQ(g.platform.NowTick(), 57);
    const auto& log = g.platform.SpeakerLog();
    if (mode == SoundMode::kOff) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_EQ(log.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(log[i].freqHz, 200u);
      EXPECT_EQ(log[i].StartTick(), static_cast<int64_t>(19 * i));
      EXPECT_EQ(log[i].EndTick(), static_cast<int64_t>(19 * i + 1));
    }
  }
}

TEST_F(QuestionTurnTest, ShowQuestionWritesTheThreeLinesAndBeeps) {
  for (SoundMode mode : {SoundMode::kOn, SoundMode::kOff}) {
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = mode;
    ShowQuestion(g.game);
    for (int b = 0; b < 3; ++b) {
      EXPECT_EQ(testing::CellText(g.console, 14 + b, 20, 36),
                g.game.question.questionLines[static_cast<size_t>(b)]);
      EXPECT_EQ(g.console.cells()[CellIndex(14 + b, 55)].attribute, 15);
    }
    EXPECT_EQ(testing::CellText(g.console, 14, 20, 32), "How many players does a baseball");
    if (mode == SoundMode::kOn) {
      ASSERT_EQ(g.platform.SpeakerLog().size(), 1u);
      EXPECT_EQ(g.platform.SpeakerLog()[0].freqHz, 400u);
      EXPECT_EQ(g.platform.SpeakerLog()[0].EndTick(), 2);
      // The beep's 2 ticks come on top of a 12-tick pause, which remains when the sound is off.
      EXPECT_EQ(g.platform.NowTick(), 14);
    } else {
      EXPECT_TRUE(g.platform.SpeakerLog().empty());
      EXPECT_EQ(g.platform.NowTick(), 12);
    }
  }
}

struct ScoringCase {
  const char* name;
  int second;
  int pollInSecond;
  int16_t spinValue;
  int expectedGain;
};

// The gain is spinValue - 5 * (second - 1), less another 5 at look 23, which follows that second's
// penalty. Second 7 on 500 gives 500 - 30 = 470; look 23 of second 20 on 100 gives 100 - 100 = 0.
TEST_F(QuestionTurnTest, CorrectAnswerScoresTheValueLessFivePerSecondAtEveryLook) {
  const std::vector<ScoringCase> cases = {
      {"first look", 1, 1, 500, 500},
      {"first full look", 1, 2, 500, 500},
      {"last full look of second 1", 1, 20, 750, 750},
      {"after the click", 1, 21, 500, 500},
      {"after the bar cell", 1, 22, 500, 500},
      {"after the penalty", 1, 23, 500, 495},
      {"second 2 starts", 2, 1, 250, 245},
      {"middle of second 2", 2, 9, 1000, 995},
      {"second 7", 7, 12, 500, 470},
      {"before the last penalty", 20, 22, 1000, 905},
      {"very last look", 20, 23, 1000, 900},
      {"very last look on 100", 20, 23, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = SoundMode::kOff;
    g.game.state.spinValue = c.spinValue;
    g.game.state.playerScores[1] = 1200;
    g.game.turnStartScore = -7;
    // Counting starts after the question is loaded, so that look 1 is the countdown's own first
    // look, as PollNumber assumes.
    g.platform.StartCountingPolls();
    g.platform.PressAtPoll(PollNumber(c.second, c.pollInSecond), 'C');
    EXPECT_FALSE(RunCountdown(g.game));
    EXPECT_EQ(g.game.state.playerScores[1], 1200 + c.expectedGain);
    // The score from before the gain is kept here; EndTurn starts its count-up from it.
    EXPECT_EQ(g.game.turnStartScore, 1200);
    // It stopped at that look: then 18 ticks of (silent) sound and 24 of pause.
    EXPECT_EQ(g.platform.nowNs(), TickStartNs(PollTick(c.second, c.pollInSecond) + 18 + 24));
    // The keyboard is not looked at again after the answer, neither during the sound nor in the
    // pause.
    EXPECT_EQ(g.platform.Polls(), PollNumber(c.second, c.pollInSecond));
  }
}

TEST_F(QuestionTurnTest, KeysAtTheirTicksAreTakenWithinOneTick) {
  struct Case {
    int64_t tick;  // from the start of the countdown
    // Tick 19 is met by look 21, before the first penalty, and costs nothing. Tick 20 belongs to
    // second 2 and costs 5. Tick 380 is met by look 21 of second 20, after 19 penalties: 95.
    int penalty;
  };
  // The clicks end seconds at ticks 19, 38, ...: a key that comes with the end of a click is still
  // taken before that second's penalty.
  const std::vector<Case> cases = {{0, 0},  {5, 0},   {18, 0},   {19, 0},   {20, 5},
                                   {38, 5}, {39, 10}, {200, 50}, {379, 95}, {380, 95}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tick);
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = SoundMode::kOff;
    g.game.state.spinValue = 500;
    // Starting at tick 100 shows that the seconds are measured from the call and not from clock
    // zero.
    g.platform.SetNowNs(TickStartNs(100));
    g.platform.PressAtTick(100 + c.tick, 'C');
    RunCountdown(g.game);
    EXPECT_EQ(g.game.state.playerScores[1], 500 - c.penalty);
  }
}

TEST_F(QuestionTurnTest, WrongAnswerOrTimeUpLeavesTheScore) {
  struct Case {
    const char* name;
    int poll;  // 0: no key at all
    console::KeyCode key;
    int64_t endTick;  // with the sound off
  };
  const std::vector<Case> cases = {
      {"wrong capital", PollNumber(3, 5), 'A', PollTick(3, 5)},
      {"wrong small", PollNumber(1, 1), 'd', 0},
      {"time up", 0, 0, 380},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = SoundMode::kOff;
    g.game.state.playerScores[1] = 650;
    g.game.turnStartScore = -7;
    g.platform.StartCountingPolls();
    if (c.poll > 0) g.platform.PressAtPoll(c.poll, c.key);
    EXPECT_FALSE(RunCountdown(g.game));
    EXPECT_EQ(g.game.state.playerScores[1], 650);
    // After a turn without points the score equals the start score, the condition on which EndTurn
    // offers the correct answer.
    EXPECT_EQ(g.game.turnStartScore, 650);
    // With the sound off a wrong answer ends the countdown on the spot, without the 18 + 24 ticks
    // that follow a right one. Look 5 of second 3 therefore ends it at tick 41.
    EXPECT_EQ(g.platform.nowNs(), TickStartNs(c.endTick));
    EXPECT_TRUE(g.platform.SpeakerLog().empty());
  }
}

TEST_F(QuestionTurnTest, TheWholeCountdownIs380TicksInEverySoundMode) {
  for (SoundMode mode : {SoundMode::kOn, SoundMode::kClicksOnly, SoundMode::kOff}) {
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = mode;
    g.game.state.playerScores[1] = 40;
    g.platform.SetNowNs(TickStartNs(7));
    EXPECT_FALSE(RunCountdown(g.game));
    EXPECT_EQ(g.platform.nowNs(), TickStartNs(7 + 380));
    EXPECT_EQ(g.game.state.playerScores[1], 40);
    EXPECT_EQ(g.game.turnStartScore, 40);
    // One click at the end of every second, and no other sound: time up is silent.
    const auto& log = g.platform.SpeakerLog();
    if (mode == SoundMode::kOff) {
      EXPECT_TRUE(log.empty());
      continue;
    }
    ASSERT_EQ(log.size(), 20u);
    for (size_t s = 0; s < 20; ++s) {
      EXPECT_EQ(log[s].freqHz, 200u);
      // A click starts 18 ticks into its second and lasts one tick. With the start at tick 7, the
      // first runs from 25 to 26 and the last from 386 to 387, which is the end of the countdown.
      EXPECT_EQ(log[s].StartTick(), static_cast<int64_t>(7 + 19 * s + 18));
      EXPECT_EQ(log[s].EndTick(), static_cast<int64_t>(7 + 19 * s + 19));
    }
  }
}

// Looks 2 to 20 of a second are full looks and act on ESC. Looks 1 and 21 to 23 are answer looks:
// they take the key from the queue without acting on it, so it is lost and the countdown runs on
// to tick 380.
TEST_F(QuestionTurnTest, EscEndsTheGameOnlyAtAFullLook) {
  struct Case {
    int pollInSecond;
    bool ends;
  };
  const std::vector<Case> cases = {{1, false}, {2, true},   {11, true},  {19, true},
                                   {20, true}, {21, false}, {22, false}, {23, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pollInSecond);
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = SoundMode::kOff;
    g.game.state.playerScores[1] = 900;
    g.game.turnStartScore = -7;
    // ShowAnswers is not run here, so its prompt line is written by hand to show that leaving by
    // ESC does not wipe it.
    g.console.WriteText("OK Ann, here's your 500 pointer.", 3, 20, 15);
    g.platform.StartCountingPolls();
    g.platform.PressAtPoll(PollNumber(3, c.pollInSecond), key::kEsc);
    EXPECT_EQ(RunCountdown(g.game), c.ends);
    EXPECT_EQ(g.game.state.playerScores[1], 900);
    if (c.ends) {
      EXPECT_EQ(g.platform.nowNs(), TickStartNs(PollTick(3, c.pollInSecond)));
      // Leaving by ESC does not record a start score, so a caller can't rely on this field after a
      // true result.
      EXPECT_EQ(g.game.turnStartScore, -7);
      // The prompt line and the bar stay as they were.
      EXPECT_EQ(testing::CellText(g.console, 3, 20, 6), "OK Ann");
      EXPECT_EQ(g.console.cells()[CellIndex(3, 10)].character, 178);  // second 1 spent
      EXPECT_EQ(g.console.cells()[CellIndex(22, 10)].character, 219);
    } else {
      EXPECT_EQ(g.platform.nowNs(), TickStartNs(380));  // it went on to time up
      EXPECT_EQ(g.game.turnStartScore, 900);
    }
  }
}

TEST_F(QuestionTurnTest, OtherKeysAreDroppedWithoutASign) {
  // F9's second byte is "C", the right answer's letter; F7 and F10 look like "A" and "D".
  const std::vector<console::KeyCode> keys = {key::kF7, key::kF9, key::kF10, key::kF1,   key::kF2,
                                              'E',      'e',      '1',       key::kEnter};
  int64_t tick = 3;
  // The tick is raised before it is used: the first key comes at tick 10 and the ninth at 66, all
  // well inside the countdown.
  for (console::KeyCode k : keys) f.platform.PressAtTick(tick += 7, k);
  f.console.WriteText("Sound ON ", 25, 71, 15);
  EXPECT_FALSE(RunCountdown(game));
  EXPECT_EQ(f.platform.NowTick(), 380);
  EXPECT_EQ(game.state.playerScores[1], 300);
  // F2 toggles the sound at EndTurn's offer, but not during the countdown.
  EXPECT_EQ(game.state.soundMode, SoundMode::kOn);
  EXPECT_EQ(testing::CellText(f.console, 25, 71, 9), "Sound ON ");
  EXPECT_TRUE(f.platform.ProgramsRun().empty());
  EXPECT_EQ(f.console.PollKey(), "");
}

TEST_F(QuestionTurnTest, AnswerTypedDuringThePreviewCountsAtOnce) {
  game.state.soundMode = SoundMode::kOff;
  f.platform.PressAtTick(30, 'C');
  // Neither PreviewAnswers nor ShowQuestion empties the key queue. The C from tick 30 waits until
  // the first look at tick 69, ahead of any penalty, and earns the full 500.
  PreviewAnswers(game);
  ShowQuestion(game);
  const int64_t start = f.platform.NowTick();
  EXPECT_EQ(start, 57 + 12);
  RunCountdown(game);
  EXPECT_EQ(game.state.playerScores[1], 300 + 500);
  EXPECT_EQ(f.platform.NowTick(), start + 18 + 24);
}

TEST_F(QuestionTurnTest, ASmallLetterCountsAsItsCapitalWhereverItIsTyped) {
  struct Case {
    const char* name;
    bool capsAlreadyOn;  // a countdown has been run before
    // With the sound off, the preview's 57 ticks and ShowQuestion's 12 make 69. A key 40 ticks
    // later falls in second 3, after two penalties, hence 500 - 10 = 490.
    int64_t pressTick;   // from the start of the preview; the countdown starts at tick 69
    console::KeyCode key;
    int16_t expectedScore;  // 300 before; C is right
  };
  const std::vector<Case> cases = {
      {"right, typed in the first preview", false, 20, 'c', 300 + 500},
      {"right, typed in the first countdown", false, 69 + 40, 'c', 300 + 490},
      {"right, typed in a later preview", true, 20, 'c', 300 + 500},
      {"wrong, typed in the first preview", false, 20, 'b', 300},
      {"wrong, typed in the first countdown", false, 69 + 40, 'a', 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = SoundMode::kOff;
    g.game.state.spinValue = 500;
    g.game.state.playerScores[1] = 300;
    // Turned on by hand in place of an earlier countdown; the other cases start without this call
    // and must score by the same rule.
    if (c.capsAlreadyOn) g.console.SetCapsLock();
    g.platform.PressAtTick(c.pressTick, c.key);
    PreviewAnswers(g.game);
    ShowQuestion(g.game);
    EXPECT_FALSE(RunCountdown(g.game));
    EXPECT_EQ(g.game.state.playerScores[1], c.expectedScore);
    EXPECT_EQ(g.game.turnStartScore, 300);
    // Time up would come at tick 449, so an earlier end shows that even a wrong small letter was
    // taken as an answer.
    EXPECT_LT(g.platform.NowTick(), 69 + 380);  // the small letter ended the countdown
    EXPECT_TRUE(g.console.CapsLock());          // and Caps Lock stays on
  }
}

TEST_F(QuestionTurnTest, TheBarSpendsOneCellPerSecondAndVanishesAtTheEnd) {
  struct Case {
    bool mono;
    // Attributes of the cells still left and of those spent; the mono display uses a pair of its
    // own.
    int left;
    int spent;
  };
  for (const auto& c : {Case{false, 1, 76}, Case{true, 7, 0}}) {
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.monoDisplay = c.mono;
    g.game.state.soundMode = SoundMode::kOff;
    g.console.WriteText("OK Ann, here's your 500 pointer.", 3, 20, 15);
    // Tick 62: three seconds are over at tick 57, so rows 3, 4 and 5 are spent. The bar empties
    // from the top, one row per second.
    g.platform.PressAtTick(19 * 3 + 5, 'C');  // in second 4
    RunCountdown(g.game);
    // The last screen shown is the one of the pause after "CORRECT".
    const auto& shown = g.platform.Screen();
    for (int row = 3; row <= 22; ++row) {
      const auto cell = shown[CellIndex(row, 10)];
      const bool spent = row <= 5;
      EXPECT_EQ(cell.character, spent ? 178 : 219) << row;
      EXPECT_EQ(cell.attribute, spent ? c.spent : c.left) << row;
    }
    // Columns 19 to 35 are blanked and "CORRECT" takes 36 to 42, so nothing of the prompt's start
    // is left beside it.
    EXPECT_EQ(g.platform.TextAt(3, 19, 17), std::string(17, ' '));
    EXPECT_EQ(g.platform.TextAt(3, 36, 7), "CORRECT");
    EXPECT_EQ(shown[CellIndex(3, 36)].attribute, 128 + 15);  // blinking bright white
    EXPECT_EQ(shown[CellIndex(3, 19)].attribute, 0);
    // Then the prompt line and the bar are gone.
    for (int row = 3; row <= 22; ++row) {
      EXPECT_EQ(g.console.cells()[CellIndex(row, 10)], (console::ScreenCell{' ', 0})) << row;
    }
    for (int column = 19; column < 19 + 39; ++column) {
      EXPECT_EQ(g.console.cells()[CellIndex(3, column)], (console::ScreenCell{' ', 0}));
    }
    // The attribute must be back at 15 after the blinking text and the blanks drawn with 0, or
    // later text that uses the current colour would inherit one of those.
    EXPECT_EQ(g.console.CurrentAttribute(), 15);
  }
}

TEST_F(QuestionTurnTest, TheAnswersSoundBySoundMode) {
  struct Case {
    const char* name;
    SoundMode mode;
    console::KeyCode key;  // typed ahead, so the countdown clicks never
    std::vector<uint32_t> frequencies;
    std::vector<int64_t> soundNs;
    // Not used for the fanfare, whose end is worked out from fanfareTotal below.
    int64_t endNs;
  };
  // The fanfare: O2 F, D, F, then O3 D, C, D in lengths 7, 11, 11, 6, 11, 8 at tempo 120;
  // seven eighths of each note sound.
  const std::vector<int> lengths = {7, 11, 11, 6, 11, 8};
  std::vector<int64_t> fanfareNs;
  int64_t fanfareTotal = 0;
  for (int n : lengths) {
    // At tempo 120 a quarter note lasts half a second and a whole note 2 seconds, so length n
    // lasts 2 s / n. Length 8 gives 250 ms, of which 218.75 ms sound.
    const int64_t whole = 2 * console::kNsPerSecond / n;
    fanfareNs.push_back(whole * 7 / 8);
    fanfareTotal += whole;
  }
  const int64_t tick = TickStartNs(1);
  const std::vector<Case> cases = {
      {"correct, on", SoundMode::kOn, 'C', {349, 294, 349, 587, 523, 587}, fanfareNs, 0},
      {"correct, clicks only",
       SoundMode::kClicksOnly,
       'C',
       {400},
       {TickStartNs(2)},
       TickStartNs(2 + 18 + 24)},
      {"correct, off", SoundMode::kOff, 'C', {}, {}, TickStartNs(18 + 24)},
      {"wrong, on", SoundMode::kOn, 'B', {100}, {TickStartNs(6) - tick}, TickStartNs(6)},
      {"wrong, clicks only", SoundMode::kClicksOnly, 'B', {}, {}, 0},
      {"wrong, off", SoundMode::kOff, 'B', {}, {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FixtureGame g;
    LoadQuestion(g.game);
    g.game.state.soundMode = c.mode;
    // Queued before the start, so the first look takes it: no click gets into the log and no
    // penalty is due.
    g.platform.Press(c.key);
    RunCountdown(g.game);
    const auto& log = g.platform.SpeakerLog();
    // Has to stop the test on a mismatch, because the loop uses the log's size to index both
    // expected lists.
    ASSERT_EQ(log.size(), c.frequencies.size());
    for (size_t i = 0; i < log.size(); ++i) {
      EXPECT_EQ(log[i].freqHz, c.frequencies[i]) << i;
      EXPECT_EQ(log[i].endNs - log[i].startNs, c.soundNs[i]) << i;
    }
    if (c.mode == SoundMode::kOn && c.key == 'C') {
      // The notes follow one another without a pause, then come the 24 ticks.
      EXPECT_EQ(log.back().endNs + fanfareNs.back() / 7, fanfareTotal);
      // The fanfare need not end on a tick boundary; the 24 ticks are counted from the start of
      // the tick in which it ends.
      EXPECT_EQ(g.platform.nowNs(), TickStartNs(console::TickAt(fanfareTotal) + 24));
    } else {
      EXPECT_EQ(g.platform.nowNs(), c.endNs);
    }
  }
}

}  // namespace
}  // namespace korvalen
