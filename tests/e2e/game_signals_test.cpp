// SPDX-License-Identifier: GPL-3.0-or-later
// An interrupt, a terminate or a hang-up wherever the game waits: the terminal is left as it was
// before the game (its modes, the normal screen, the cursor), the exit status is 128 + the signal,
// and once a game is under way the question position is saved first.
#include <gtest/gtest.h>
#include <signal.h>

#include <cctype>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "game_session.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

enum class Place { kTitle, kPrompt, kSpinner, kCountdown, kHelpPage, kManual };

const char* PlaceName(Place place) {
  switch (place) {
    case Place::kTitle:
      return "Title";
    case Place::kPrompt:
      return "Prompt";
    case Place::kSpinner:
      return "Spinner";
    case Place::kCountdown:
      return "Countdown";
    case Place::kHelpPage:
      return "HelpPage";
    case Place::kManual:
      return "Manual";
  }
  return "?";
}

// Brings the game to the place; false when a screen on the way did not come.
bool GoTo(PtyTerminal& term, Place place) {
  switch (place) {
    case Place::kTitle:
      return AtTitle(term);
    case Place::kPrompt:
      return ToPlayerCount(term);
    case Place::kSpinner:
      return ToTurnPrompt(term) && InSpinner(term);
    case Place::kCountdown:
      return ToTurnPrompt(term) && ToCountdown(term);
    case Place::kHelpPage:
      if (!ToPlayerCount(term)) return false;
      term.Send("\x1bOP");  // F1
      return term.WaitForScreenText("Number of players help");
    case Place::kManual:
      if (!ToPlayerCount(term)) return false;
      term.Send("\x1bOP");
      if (!term.WaitForScreenText("F1 for on-line Manual")) return false;
      term.Send("\x1bOP");
      return term.WaitForScreenText("KORVALEN MANUAL");
  }
  return false;
}

// How the signal comes: sent to the game's process alone, or made by the terminal from Ctrl+C (or
// Ctrl+\) for everything running in it (the manual as well as the game).
enum class Sender { kKill, kCtrlC, kCtrlBackslash };

struct SignalCase {
  Place place;
  int signal;
  Sender sender = Sender::kKill;
};

std::string CaseName(const SignalCase& c) {
  std::string name = PlaceName(c.place);
  const char* abbreviation = sigabbrev_np(c.signal);  // "INT"; none for a real-time signal
  std::string signal = abbreviation ? abbreviation : "RTMIN" + std::to_string(c.signal - SIGRTMIN);
  for (char& letter : signal) letter = static_cast<char>(std::tolower(letter));
  name += "Sig" + signal;
  if (c.sender == Sender::kCtrlC) name += "FromCtrlC";
  if (c.sender == Sender::kCtrlBackslash) name += "FromCtrlBackslash";
  return name;
}

void PrintTo(const SignalCase& c, std::ostream* out) {
  *out << CaseName(c);
}

class GameSignals : public ::testing::TestWithParam<SignalCase> {};

constexpr int kResumedPosition = 7;
constexpr int kChangedMeanwhile = 99;
// Bytes of the state file after its first word belong to other uses; nothing may change them.
const std::vector<uint8_t> kOtherStateBytes = {0xDE, 0xAD, 0x00, 0x0A, 0x1A, 0xFF};

TEST_P(GameSignals, TheTerminalComesBackAndTheStatusTellsTheSignal) {
  const SignalCase& c = GetParam();
  GameFolder folder;
  WriteFile(folder, "KORVALEN.QUE", OrderBytes(600));
  std::vector<uint8_t> state = {kResumedPosition, 0};
  state.insert(state.end(), kOtherStateBytes.begin(), kOtherStateBytes.end());
  WriteFile(folder, "KORVALEN.CFG", state);

  // The spinner and the preview before the countdown go by faster.
  PtyTerminal term(Faster(Korvalen(folder, {"NOSOUND"}), 4));
  ASSERT_TRUE(GoTo(term, c.place)) << term.Dump();
  ASSERT_TRUE(term.AltScreen());
  // The state file's first word changes behind the game's back: a save on the way out puts the
  // game's own position back, so it shows whether the position was saved.
  folder.SetSavedPosition(kChangedMeanwhile);

  if (c.sender == Sender::kCtrlC) {
    term.Send("\x03");
  } else if (c.sender == Sender::kCtrlBackslash) {
    term.Send("\x1c");
  } else {
    term.Signal(c.signal);
  }
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << "still running after the signal\n" << term.Dump();
  EXPECT_EQ(status->Status(), 128 + c.signal);
  ExpectTerminalRestored(term);

  // At the title the order is not yet prepared and nothing is saved; from then on the position
  // the run stands at is.
  const auto after = FileBytes(folder, "KORVALEN.CFG");
  ASSERT_EQ(after.size(), state.size());
  EXPECT_EQ(folder.SavedPosition(),
            c.place == Place::kTitle ? kChangedMeanwhile : kResumedPosition);
  EXPECT_EQ(std::vector<uint8_t>(after.begin() + 2, after.end()), kOtherStateBytes);
}

std::vector<SignalCase> AllCases() {
  std::vector<SignalCase> cases;
  for (Place place : {Place::kTitle, Place::kPrompt, Place::kSpinner, Place::kCountdown,
                      Place::kHelpPage, Place::kManual}) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) cases.push_back({place, sig});
  }
  // Ctrl+C in the manual reaches the manual and the game at once, as the terminal sends it.
  cases.push_back({Place::kManual, SIGINT, Sender::kCtrlC});
  cases.push_back({Place::kSpinner, SIGINT, Sender::kCtrlC});
  // Every other signal whose default would end the program ends it as cleanly, Ctrl+\ included.
  cases.push_back({Place::kSpinner, SIGQUIT, Sender::kCtrlBackslash});
  for (int sig : {SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR,
                  SIGSTKFLT, SIGRTMIN + 1}) {
    cases.push_back({Place::kSpinner, sig});
  }
  cases.push_back({Place::kTitle, SIGUSR1});
  cases.push_back({Place::kManual, SIGUSR2});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Places, GameSignals, ::testing::ValuesIn(AllCases()),
                         [](const auto& caseInfo) { return CaseName(caseInfo.param); });

// Closing the terminal's window in the middle of a game: a hang-up, or (started with hang-ups
// ignored, as nohup does) input that has ended. Either way the game saves its position and ends
// with the status of a hang-up.
class ClosedTerminal : public ::testing::TestWithParam<bool> {};

TEST_P(ClosedTerminal, InAGameSavesThePositionAndEndsAsAHangup) {
  GameFolder folder;
  WriteFile(folder, "KORVALEN.QUE", OrderBytes(600));
  folder.SetSavedPosition(kResumedPosition);
  ChildOptions options = Korvalen(folder, {"NOSOUND"});
  if (GetParam()) options.ignoredSignals = {SIGHUP};
  PtyTerminal term(options);
  ASSERT_TRUE(GoTo(term, Place::kSpinner)) << term.Dump();
  folder.SetSavedPosition(kChangedMeanwhile);
  term.CloseTerminal();
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << "still running after its terminal closed";
  EXPECT_EQ(status->Status(), 128 + SIGHUP);
  EXPECT_EQ(folder.SavedPosition(), kResumedPosition);
}

INSTANTIATE_TEST_SUITE_P(HangupsIgnoredOrNot, ClosedTerminal, ::testing::Bool(),
                         [](const auto& caseInfo) {
                           return std::string(caseInfo.param ? "HangupsIgnored" : "Hangup");
                         });

}  // namespace
}  // namespace korvalen::e2e
