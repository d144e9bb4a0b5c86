// SPDX-License-Identifier: GPL-3.0-or-later
// Whole games on the virtual platform, played by a scripted player who reacts to the screen.
#include "game/play/game_loop.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <functional>
#include <string>

#include "console/program_end.h"
#include "files/files.h"
#include "game/play/startup.h"
#include "game/questions/question_bank.h"
#include "support/fixture_game.h"
#include "support/scripted_player.h"

namespace korvalen {
namespace {

using console::KeyCode;
namespace key = console::key;

// A bank of n questions; record q's right answer is "ABCD"[q % 4].
std::vector<testing::FixtureQuestion> Bank(int n) {
  std::vector<testing::FixtureQuestion> bank;
  for (int q = 1; q <= n; ++q) {
    bank.push_back({{"Question " + std::to_string(q), "second line", "third line"},
                    {"ans A" + std::to_string(q), "ans B", "ans C", "ans D"},
                    "ABCD"[q % 4]});
  }
  return bank;
}

std::vector<int> Order(int n) {
  std::vector<int> order;
  for (int q = 1; q <= n; ++q) order.push_back(q);
  return order;
}

class GameLoopTest : public ::testing::Test {
 protected:
  GameLoopTest() {
    folder.WriteFile("KORVALEN.ANS", testing::QuestionFileBytes(Bank(45)));
    game.bank.questionCount = 45;
    const auto order = Order(45);
    for (size_t i = 0; i < order.size(); ++i)
      game.bank.questionOrder[i + 1] = static_cast<float>(order[i]);
    game.state.questionPosition = 1;
    // The order file and the state file as a first start leaves them.
    std::vector<uint8_t> que;
    for (int q : order) {
      const float f = static_cast<float>(q);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      console::AppendLe32(que, bits);
    }
    folder.WriteFile("KORVALEN.QUE", que);
    folder.WriteFile("KORVALEN.CFG", {1, 0});
    player.currentPlayer = [this] { return game.state.currentPlayer; };
    player.rightLetter = [this] { return game.question.answerLetter; };
  }

  // Runs the game until it ends; the exit status.
  int Play() {
    try {
      PlayGame(game);
    } catch (const console::ProgramExit& e) {
      return e.status;
    }
  }

  void Keys(std::initializer_list<KeyCode> ks) { player.Keys(ks); }
  void Text(const std::string& s) { player.Text(s); }

  testing::TempFolder folder;
  testing::ScriptedPlayer player;
  console::Console console{player};
  Game game{console, folder.path()};
};

TEST_F(GameLoopTest, ThreePlayersPlayTenRoundsInTurnAndTheWinnerIsRecorded) {
  game.state.soundMode = SoundMode::kOff;
  Keys({'3'});
  Text("ANN\r");
  Text(" BO\r");
  Text("\r");  // a blank name becomes "Player 3"
  // Ann always right, Bo always wrong, Player 3 lets the time run out.
  player.answer = [](int p, char right) -> KeyCode {
    if (p == 1) return right;
    if (p == 2) return right == 'A' ? 'B' : 'A';
    return 0;
  };
  Keys({'n', 'y'});  // no further game; leave
  // The offer keys come between: the player presses any key whenever the offer or prompt stands.
  EXPECT_EQ(Play(), 0);

  std::vector<int> expected;
  for (int r = 0; r < 10; ++r) expected.insert(expected.end(), {1, 2, 3});
  EXPECT_EQ(player.turnOrder, expected);
  EXPECT_EQ(game.state.questionPosition, 31);
  // Every spin stopped at once lands on slot 10, worth 100; Ann answered each in the first second.
  EXPECT_EQ(game.state.playerScores[1], 1000);
  EXPECT_EQ(game.state.playerScores[2], 0);
  EXPECT_EQ(game.state.playerScores[3], 0);
  EXPECT_EQ(game.state.playerNames[2], " BO");
  EXPECT_EQ(game.state.playerNames[3], "Player 3");
  std::ifstream win(folder.path() / "KORVALEN.WIN", std::ios::binary);
  const std::string table((std::istreambuf_iterator<char>(win)), std::istreambuf_iterator<char>());
  EXPECT_EQ(table.substr(0, 13), "ANN\r\n 1000 \r\n");
  std::ifstream cfg(folder.path() / "KORVALEN.CFG", std::ios::binary);
  EXPECT_EQ(cfg.get(), 31);
  EXPECT_EQ(cfg.get(), 0);
}

TEST_F(GameLoopTest, EscDuringACountdownEndsTheGameAndTheSameQuestionComesFirstNextGame) {
  game.state.soundMode = SoundMode::kOff;
  game.state.playerNames[1] = "ANN";  // as if preset by P:
  int countdowns = 0;
  std::vector<int> records;
  player.answer = [&](int, char right) -> KeyCode {
    records.push_back(game.recordNumber);
    return ++countdowns == 3 ? key::kEsc : static_cast<KeyCode>(right);
  };
  // The ESC reaches a full poll of the first second; the game ends with Ann's 200 points.
  Keys({'y', 'n', 'y'});  // play again; after the second game, no further game; leave
  EXPECT_EQ(Play(), 0);
  ASSERT_GE(records.size(), 4u);
  EXPECT_EQ(records[0], 1);
  EXPECT_EQ(records[1], 2);
  EXPECT_EQ(records[2], 3);  // ESC here: the turn does not count
  EXPECT_EQ(records[3], 3);  // the next game asks it first
  EXPECT_EQ(records.size(), 13u);
}

TEST_F(GameLoopTest, EscAtTheSoundPromptLeavesThroughTheExitScreen) {
  Keys({key::kF2, 'x', key::kEsc});
  EXPECT_EQ(Play(), 0);
  EXPECT_TRUE(player.sawThanks);
  EXPECT_EQ(player.RowText(9), std::string(80, ' '));
  // Leaving before any turn writes nothing.
  std::ifstream cfg(folder.path() / "KORVALEN.CFG", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(cfg), {}), std::string("\x01\x00", 2));
}

TEST_F(GameLoopTest, SoundPromptAndPlayerCountPromptKeys) {
  // F2 at the sound prompt is no toggle; at the player-count prompt it is.
  Keys({key::kF2, 'n', '0', '5', key::kF2, key::kEsc});
  EXPECT_EQ(Play(), 0);
  EXPECT_EQ(game.state.soundMode, SoundMode::kOn);
}

TEST_F(GameLoopTest, PresetNameAndNoSoundFromTheCommandLineShowNoPrompts) {
  for (const char* f : {"KORVALEN.SCR", "KORVALEN.OPN"}) {
    std::filesystem::copy_file(std::filesystem::path(KORVALEN_GAME_DIR) / f, folder.path() / f);
  }
  player.currentPlayer = [] { return 1; };
  player.rightLetter = [] { return 'A'; };
  player.answer = [](int, char) -> KeyCode { return 0; };  // the time runs out every turn
  Keys({'x', 'y'});  // the title; nobody scored, so straight to the exit question: leave
  const RunOutcome outcome = RunKorvalen(player, {"nosound", "P:ANN"}, folder.path());
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(player.spins, 10);
  for (const std::string& prompt : player.prompts) {
    EXPECT_EQ(prompt.find("sound on"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("How many players"), std::string::npos) << prompt;
    EXPECT_EQ(prompt.find("Player #"), std::string::npos) << prompt;
  }
  EXPECT_TRUE(player.sawThanks);
}

}  // namespace
}  // namespace korvalen

namespace korvalen {
namespace {

// Two whole games on a disk that has no room left: every save fails, the players play on and
// leave as usual, the table, order and state files hold what they held, and every failure is
// kept to be told, naming its file.
TEST_F(GameLoopTest, ADiskWithNoRoomLeftLosesNothingAndTheGamesGoOn) {
  const std::string table = "Old\r\n 700 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n\r\n 0 \r\n";
  folder.WriteFile("KORVALEN.WIN", std::vector<uint8_t>(table.begin(), table.end()));
  auto bytesOf = [&](const char* name) {
    return console::ReadFileBytes(folder.path() / name).value_or(std::vector<uint8_t>{});
  };
  const auto que = bytesOf("KORVALEN.QUE");
  const auto cfg = bytesOf("KORVALEN.CFG");
  game.state.soundMode = SoundMode::kOff;
  game.state.playerNames[1] = "ANN";  // as if preset by P:
  Keys({'y', 'n', 'y'});              // play again; after the second game, no further game; leave
  console::InjectFileFault(console::FileStep::kWrite, ENOSPC, 1000);
  const int status = Play();
  console::ClearFileFaults();

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(player.sawThanks);
  EXPECT_EQ(player.questionsAnswered, 20);
  EXPECT_EQ(bytesOf("KORVALEN.WIN"), std::vector<uint8_t>(table.begin(), table.end()));
  EXPECT_EQ(bytesOf("KORVALEN.QUE"), que);
  EXPECT_EQ(bytesOf("KORVALEN.CFG"), cfg);
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  // No temporary file is left; the table's lock file stays on purpose.
  EXPECT_EQ(names, (std::vector<std::string>{".KORVALEN.WIN.lock", "KORVALEN.ANS", "KORVALEN.CFG",
                                             "KORVALEN.QUE", "KORVALEN.WIN"}));
  bool tableTold = false;
  bool orderTold = false;
  bool stateTold = false;
  for (const std::string& told : game.saveFailures) {
    EXPECT_NE(told.find("No space left on device"), std::string::npos) << told;
    tableTold |= told.find("/KORVALEN.WIN:") != std::string::npos;
    orderTold |= told.find("/KORVALEN.QUE:") != std::string::npos;
    stateTold |= told.find("/KORVALEN.CFG:") != std::string::npos;
  }
  EXPECT_TRUE(tableTold);
  // 45 questions: after the first game too few are left, and the new order cannot be saved.
  EXPECT_TRUE(orderTold);
  EXPECT_TRUE(stateTold);
}

}  // namespace
}  // namespace korvalen
