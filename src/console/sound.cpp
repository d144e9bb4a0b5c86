// SPDX-License-Identifier: GPL-3.0-or-later
// The speaker: single tones, the built-in tune table and the music language.
#include <array>
#include <cmath>
#include <cstdint>

#include "console/console.h"
#include "console/ticks.h"

namespace korvalen::console {

namespace {
// The tune table as consecutive 16-bit words: for each tune its number negated, the count of its
// notes, then each note's frequency in Hz and duration in ticks.
// clang-format off
constexpr auto kTuneTable = std::to_array<int16_t>({
    -1, 1, 100, 5,
    -2, 1, 200, 5,
    -3, 1, 400, 5,
    -4, 1, 800, 5,
    -5, 1, 1600, 5,
    -6, 4, 659, 1, 523, 1, 659, 1, 523, 1,
    -7, 10, 300, 1, 350, 1, 400, 1, 450, 1, 500, 1, 550, 1, 600, 1, 650, 1, 700, 1, 750, 1,
    -8, 8, 1000, 1, 1100, 1, 1200, 1, 1300, 1, 1400, 1, 1500, 1, 1600, 1, 1700, 1,
    -9, 6, 200, 1, 400, 1, 800, 1, 1600, 1, 3200, 1, 6400, 1,
    -10, 7, 220, 1, 330, 1, 440, 1, 660, 1, 880, 1, 1319, 1, 1760, 1,
});
// clang-format on
// PlayTune looks at no more than the first 100 words: the ten tunes fill exactly those.
constexpr size_t kTuneSearchWords = 100;
static_assert(kTuneTable.size() == kTuneSearchWords);

// Octave 6 frequencies of C, C#, D, D#, E, F, F#, G, G#, A, A#, B; the A of octave 2 is 440 Hz.
constexpr std::array<int, 12> kOctave6Hz = {4186, 4435, 4699, 4978, 5274, 5588,
                                            5920, 6272, 6645, 7040, 7459, 7902};
// Semitone of each note letter A-G within its octave, counted from C.
constexpr std::array<int, 7> kLetterSemitone = {9, 11, 0, 2, 4, 5, 7};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
}  // namespace

void Console::Tone(int frequency, int ticks) {
  const auto hz = static_cast<uint16_t>(frequency);
  if (hz < 37) return;
  platform_.speaker(hz, platform_.nowNs());
  PauseTicks(ticks);
  platform_.speaker(0, platform_.nowNs());
}

void Console::PlayTune(int number) {
  PauseTicks(1);
  if (number < 1 || number > 10) return;
  size_t at = 0;
  while (at < kTuneSearchWords && at < kTuneTable.size() && kTuneTable[at] != -number) ++at;
  if (at + 1 >= kTuneTable.size() || kTuneTable[at] != -number) return;
  const int notes = kTuneTable[at + 1];
  size_t word = at + 2;
  for (int n = 0; n < notes && word + 1 < kTuneTable.size(); ++n, word += 2) {
    // The speaker stays on from the first note to the end of the last: no gaps.
    platform_.speaker(static_cast<uint16_t>(kTuneTable[word]), platform_.nowNs());
    PauseTicks(kTuneTable[word + 1]);
  }
  platform_.speaker(0, platform_.nowNs());
}

void Console::PlayNote(uint32_t freqHz, int64_t soundNs, int64_t restNs) {
  // Notes follow one another on their own schedule, so rounding never accumulates into drift.
  const int64_t now = platform_.nowNs();
  if (musicClockNs_ < 0) musicClockNs_ = now;
  if (freqHz > 0 && soundNs > 0) platform_.speaker(freqHz, musicClockNs_);
  musicClockNs_ += soundNs;
  WaitUntilNs(musicClockNs_);
  platform_.speaker(0, musicClockNs_);
  musicClockNs_ += restNs;
  WaitUntilNs(musicClockNs_);
}

void Console::PlayMusic(std::string_view music) {
  musicClockNs_ = -1;
  size_t i = 0;
  auto number = [&](int fallback) {
    if (i >= music.size() || !IsDigit(music[i])) return fallback;
    int value = 0;
    while (i < music.size() && IsDigit(music[i]) && value < 10000)
      value = value * 10 + (music[i++] - '0');
    while (i < music.size() && IsDigit(music[i])) ++i;
    return value;
  };
  while (i < music.size()) {
    char c = music[i++];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == 'O') {
      const int octave = number(-1);
      if (octave >= 0 && octave <= 6) musicOctave_ = octave;
    } else if (c == 'L') {
      const int length = number(-1);
      if (length >= 1 && length <= 64) musicLength_ = length;
    } else if (c >= 'A' && c <= 'G') {
      int semitone = kLetterSemitone[static_cast<size_t>(c - 'A')];
      // Sharps and flats are not used by the game, but read sensibly.
      if (i < music.size() && (music[i] == '#' || music[i] == '+')) {
        ++semitone;
        ++i;
      } else if (i < music.size() && music[i] == '-') {
        --semitone;
        ++i;
      }
      int octave = musicOctave_;
      if (semitone < 0) {
        semitone += 12;
        --octave;
      } else if (semitone > 11) {
        semitone -= 12;
        ++octave;
      }
      int length = number(musicLength_);
      if (length < 1 || length > 64) length = musicLength_;
      const double base = kOctave6Hz[static_cast<size_t>(semitone)];
      const auto hz =
          octave < 0 || octave > 6
              ? 0u
              : static_cast<uint32_t>(std::floor(base / std::ldexp(1.0, 6 - octave) + 0.5));
      // Tempo 120: a note of length n lasts 2/n seconds; seven eighths sound, one eighth rests.
      const int64_t durationNs = 2 * kNsPerSecond / length;
      const int64_t soundNs = durationNs * 7 / 8;
      PlayNote(hz, soundNs, durationNs - soundNs);
    }
    // Blanks and notation the game never uses are skipped.
  }
  musicClockNs_ = -1;
}

}  // namespace korvalen::console
