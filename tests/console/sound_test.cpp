// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "console/console.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::console {
namespace {

// Plays tones, numbered tunes and music strings on a console driven by the virtual platform, then
// checks the frequencies and times that the platform logged. GoogleTest builds a new fixture for
// each test, so the clock starts at 0 with an empty speaker log. The platform is declared before
// the console because the console is constructed on it.
class SoundTest : public ::testing::Test {
 protected:
  VirtualPlatform platform;
  Console con{platform};
  std::vector<uint32_t> Frequencies() {
    std::vector<uint32_t> f;
    for (const auto& s : platform.SpeakerLog()) f.push_back(s.freqHz);
    return f;
  }
};

TEST_F(SoundTest, ToneBelow37HzIsSilentAndTakesNoTime) {
  con.Tone(36, 10);
  EXPECT_TRUE(platform.SpeakerLog().empty());
  EXPECT_EQ(platform.nowNs(), 0);
  // The silent tone left the clock at 0, so this one-tick tone has to end at tick 1.
  con.Tone(37, 1);
  ASSERT_EQ(platform.SpeakerLog().size(), 1u);
  EXPECT_EQ(platform.SpeakerLog()[0].freqHz, 37u);
  EXPECT_EQ(platform.SpeakerLog()[0].EndTick(), 1);
  con.Tone(65536 + 400, 2);  // taken as an unsigned 16-bit number
  EXPECT_EQ(platform.SpeakerLog().back().freqHz, 400u);
}

TEST_F(SoundTest, PlayTune6IsFourOneTickNotesWithoutGaps) {
  con.PlayTune(6);
  const auto& log = platform.SpeakerLog();
  ASSERT_EQ(Frequencies(), (std::vector<uint32_t>{659, 523, 659, 523}));
  EXPECT_EQ(log[0].StartTick(), 1);  // after the first one-tick pause
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].EndTick() - log[i].StartTick(), 1);
    if (i > 0) {
      EXPECT_EQ(log[i].startNs, log[i - 1].endNs);
    }
  }
}

TEST_F(SoundTest, TunesOutsideTheTableTakeOneTickAndAreSilent) {
  for (int n : {0, 11, -1}) {
    const int64_t before = platform.NowTick();
    // The one tick is the pause before a tune, which passes even when no note follows.
    con.PlayTune(n);
    EXPECT_EQ(platform.NowTick(), before + 1);
  }
  EXPECT_TRUE(platform.SpeakerLog().empty());
  con.PlayTune(1);
  ASSERT_EQ(Frequencies(), (std::vector<uint32_t>{100}));
  EXPECT_EQ(platform.SpeakerLog()[0].EndTick() - platform.SpeakerLog()[0].StartTick(), 5);
}

TEST_F(SoundTest, MusicNoteSoundsSevenEighthsThenRests) {
  con.PlayMusic("O2 L7 F");
  ASSERT_EQ(platform.SpeakerLog().size(), 1u);
  const auto& note = platform.SpeakerLog()[0];
  EXPECT_EQ(note.freqHz, 349u);
  // At 2 seconds to a whole note, L7 takes 2/7 = 0.2857 s: 7/8 of that sounds (0.25 s) and 1/8 is
  // rest (0.0357 s).
  EXPECT_NEAR(note.Seconds(), 0.25, 1e-6);
  EXPECT_NEAR(static_cast<double>(platform.nowNs() - note.endNs) / 1e9, 0.0357, 1e-4);
}

TEST_F(SoundTest, MusicStringsOfTheGame) {
  struct {
    const char* music;
    std::vector<uint32_t> hz;
    double seconds;  // of the whole string
  } cases[] = {{"O2 L11 D", {294}, 2.0 / 11}, {"O3 L6 D", {587}, 1.0 / 3},
               {"O3 L11 C", {523}, 2.0 / 11}, {"O3 L8 D", {587}, 0.25},
               {"L16O3EC", {659, 523}, 0.25}, {"O2 L4 A", {440}, 0.5}};
  for (const auto& c : cases) {
    platform.ClearSpeakerLog();
    // Clearing the log does not set the clock back, so each string is timed from its own start.
    const int64_t start = platform.nowNs();
    con.PlayMusic(c.music);
    EXPECT_EQ(Frequencies(), c.hz) << c.music;
    EXPECT_NEAR(static_cast<double>(platform.nowNs() - start) / 1e9, c.seconds, 1e-6) << c.music;
  }
}

TEST_F(SoundTest, OctaveAndLengthStayInForceAndUnknownNotationIsIgnored) {
  con.PlayMusic("O3 L8");
  con.PlayMusic("D");
  ASSERT_EQ(Frequencies(), (std::vector<uint32_t>{587}));
  platform.ClearSpeakerLog();
  con.PlayMusic("T120 MS > < P4 N5 X! O9 L0 L99 ~");  // nothing the game uses: no note, no crash
  EXPECT_TRUE(platform.SpeakerLog().empty());
  // 554 Hz is C sharp in octave 3, so O9 and the > < pair left the octave where it was.
  con.PlayMusic("C#");
  EXPECT_EQ(Frequencies(), (std::vector<uint32_t>{554}));
}

TEST_F(SoundTest, KeysTypedDuringMusicWaitInTheBuffer) {
  // The key comes at 0.1 s, inside the 0.286 s that the note and its rest take.
  platform.PressAtNs(100'000'000, 'Q');
  con.PlayMusic("O2 L7 F");
  EXPECT_EQ(con.PollKey(), "Q");
}

}  // namespace
}  // namespace korvalen::console
