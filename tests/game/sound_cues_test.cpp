// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/core/sound_cues.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen {
namespace {

using console::TickStartNs;

// Checks the sound cues and the sound label on a virtual machine whose clock and speaker log can
// be read exactly. The platform, the console and the game are built in that order, as each is made
// from the one before. A test sets the sound mode in the game state, runs a cue or a toggle, then
// reads back the mode, the clock, the speaker log or the bottom row. Cases in a loop share one
// fixture, so each pass sets its starting state again.
class SoundCuesTest : public ::testing::Test {
 protected:
  console::VirtualPlatform platform;
  console::Console con{platform};
  Game game{con};

  // Reads the console's own cells, so nothing has to be presented first. Trailing blanks are kept,
  // since "Sound ON " must fill all nine cells.
  std::string Label() const {
    std::string out;
    for (int column = 71; column <= 79; ++column) {
      out += static_cast<char>(con.cells()[console::CellIndex(25, column)].character);
    }
    return out;
  }
};

struct CueCase {
  const char* name;
  void (*cue)(Game&);
  SoundMode mode;
  uint32_t freqHz;     // 0: the speaker stays silent
  int64_t spanTicks;   // how long the speaker sounds
  // Silence does not imply no delay: with the sound off, a click still takes 1 tick while a beep
  // takes 0.
  int64_t takesTicks;  // how long the cue takes, started in the middle of a tick
};

TEST_F(SoundCuesTest, CuesSoundAndTakeTimeByMode) {
  const std::vector<CueCase> cases = {
      {"beep on", PromptBeep, SoundMode::kOn, 400, 2, 2},
      {"beep clicks only", PromptBeep, SoundMode::kClicksOnly, 400, 2, 2},
      {"beep off", PromptBeep, SoundMode::kOff, 0, 0, 0},
      {"click on", Click, SoundMode::kOn, 200, 1, 1},
      {"click clicks only", Click, SoundMode::kClicksOnly, 200, 1, 1},
      {"click off", Click, SoundMode::kOff, 0, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    platform.ClearSpeakerLog();
    // Starting 1 ms into tick 10 shows that cues end on a tick boundary: a beep of 2 ticks must
    // stop at the start of tick 12, slightly less than two full ticks later.
    platform.SetNowNs(TickStartNs(10) + 1'000'000);
    const int64_t before = platform.nowNs();
    game.state.soundMode = c.mode;
    c.cue(game);
    const auto& log = platform.SpeakerLog();
    if (c.freqHz == 0) {
      EXPECT_TRUE(log.empty());
    } else {
      ASSERT_EQ(log.size(), 1u);
      EXPECT_EQ(log[0].freqHz, c.freqHz);
      EXPECT_EQ(log[0].startNs, before);
      EXPECT_EQ(log[0].endNs, TickStartNs(10 + c.spanTicks));
    }
    if (c.takesTicks == 0) {
      EXPECT_EQ(platform.nowNs(), before);  // not even a pause
    } else {
      EXPECT_EQ(platform.nowNs(), TickStartNs(10 + c.takesTicks));
    }
    EXPECT_EQ(game.state.soundMode, c.mode);
  }
}

TEST_F(SoundCuesTest, ToggleSoundFlipsOnAndOffAndLeavesClicksOnlyAlone) {
  struct Case {
    SoundMode from;
    SoundMode to;
    const char* label;  // "" leaves the label as it was
  };
  const std::vector<Case> cases = {
      {SoundMode::kOn, SoundMode::kOff, "Sound OFF"},
      {SoundMode::kOff, SoundMode::kOn, "Sound ON "},
      {SoundMode::kClicksOnly, SoundMode::kClicksOnly, ""},
  };
  for (const auto& c : cases) {
    // The filler in colour 3 makes an untouched label recognisable: it reads back as nine # with
    // attribute 3, while a rewritten one has attribute 15.
    con.WriteText("#########", 25, 71, 3);
    con.MoveCursor(5, 5);
    game.state.soundMode = c.from;
    ToggleSound(game);
    EXPECT_EQ(game.state.soundMode, c.to);
    const std::string expected = *c.label ? c.label : "#########";
    EXPECT_EQ(Label(), expected);
    EXPECT_EQ(con.cells()[console::CellIndex(25, 71)].attribute, *c.label ? 15 : 3);
    EXPECT_EQ(con.cells()[console::CellIndex(25, 80)].character, 0);  // nothing past column 79
    EXPECT_EQ(con.CursorRow(), 5);
    EXPECT_EQ(con.CursorColumn(), 5);
    EXPECT_TRUE(platform.SpeakerLog().empty());
    EXPECT_EQ(platform.nowNs(), 0);
  }
}

TEST_F(SoundCuesTest, TwoTogglesFromOnGiveOffThenOnWithTheLabelFollowing) {
  game.state.soundMode = SoundMode::kOn;
  ToggleSound(game);
  EXPECT_EQ(Label(), "Sound OFF");
  EXPECT_EQ(game.state.soundMode, SoundMode::kOff);
  ToggleSound(game);
  // The blank at the end has to overwrite the last F of "Sound OFF".
  EXPECT_EQ(Label(), "Sound ON ");
  EXPECT_EQ(game.state.soundMode, SoundMode::kOn);
}

TEST_F(SoundCuesTest, SoundLabelIsWhiteOnBlackInNineCells) {
  con.SetColor(1, 7);
  WriteSoundLabel(game, true);
  EXPECT_EQ(Label(), "Sound ON ");
  WriteSoundLabel(game, false);
  EXPECT_EQ(Label(), "Sound OFF");
  for (int column = 71; column <= 79; ++column) {
    EXPECT_EQ(con.cells()[console::CellIndex(25, column)].attribute, 15);
  }
  EXPECT_EQ(con.CurrentAttribute(), 7 * 16 + 1);  // the print colour is not touched
}

}  // namespace
}  // namespace korvalen
