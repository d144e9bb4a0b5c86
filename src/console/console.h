// SPDX-License-Identifier: GPL-3.0-or-later
// The console services every part of the game stands on: the 80x25 text screen (direct cell
// operations and printing at the cursor), the keyboard buffer, clock-tick pauses and the speaker.
// They behave like the PC's; everything machine-specific is behind the Platform.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/keys.h"
#include "console/platform.h"
#include "console/screen_image.h"

namespace korvalen::console {

class Console {
 public:
  explicit Console(Platform& platform) : platform_(platform) {}
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Platform& platform() { return platform_; }

  // --- Direct cell operations: never move the cursor, never look at the current colours. ---
  // A colour's low byte is the attribute; kKeepAttribute (or -1) writes characters only.
  // Positions outside the screen are clipped.

  // Cells follow screen order: a text longer than the rest of its row goes on at column 1 below.
  void WriteText(std::string_view text, int row, int column, int colour);
  void WriteAtCursor(std::string_view text, int colour);
  void FillRegion(int top, int left, int bottom, int right, int colour);
  // Styles 1-4 are the single, double and mixed box lines; any other style draws with that
  // character.
  void DrawFrame(int top, int left, int bottom, int right, int style, int colour);
  // The cells of the rectangle, each row left to right, rows top to bottom, no gaps.
  void SaveRegion(int top, int left, int bottom, int right, std::span<ScreenCell> buffer) const;
  void RestoreRegion(int top, int left, int bottom, int right, std::span<const ScreenCell> buffer);
  // Writes numberText (as PrintInteger shows it, without the trailing blank) through a numeric
  // format such as "##,###": digits right-aligned in the field, blanks on the left.
  void WriteNumber(std::string_view numberText, std::string_view format, int literalColour,
                   int digitColour, int row, int column);

  // --- Pictures and display ---
  // Colour terminal: 7 (VGA colour); monochrome: 1 (monochrome adapter). Found once, then kept.
  int DetectDisplay();
  bool IsMonochromeAdapter();

  // --- Console printing: at the cursor, in the current colours, moving the cursor. ---
  void MoveCursor(std::optional<int> row, std::optional<int> column);
  int CursorRow() const { return cursor_.row; }
  int CursorColumn() const { return cursor_.column; }
  void SetCursorVisible(bool on);
  void SetCursorShape(int firstScanLine, int lastScanLine);
  // Foreground 16-31 is foreground - 16 blinking; background 0-7.
  void SetColor(int foreground, int background);
  uint8_t CurrentAttribute() const { return attribute_; }
  void PrintText(std::string_view text, bool endLine = false);
  // A blank (or "-"), the digits, one trailing blank: 500 prints as " 500 ".
  void PrintInteger(int value, bool endLine = false);
  // "###" or "##,###": right-aligned, "%" and the whole number when it does not fit.
  void PrintUsing(std::string_view format, double value);
  // Rows 1-24 become blanks in the current colours, the cursor goes to row 1, column 1; row 25
  // stays.
  void ClearScreen();

  const ScreenImage& cells() const { return cells_; }
  const CursorState& cursor() const { return cursor_; }

  // --- Keyboard ---
  // Discards every key already typed, then waits for the next one.
  KeyCode WaitKey();
  // Returns at once: "" when no key waits, one character, or a zero byte and the scan code.
  std::string PollKey();
  // The blocking form of "poll until a key comes": takes the first key typed (ahead or not) and
  // waits without using the processor when there is none.
  KeyCode NextKey();
  // From now on letters a-z arrive as capitals. A terminal cannot switch the player's own Caps
  // Lock, so the keyboard layer keeps the flag; keys that came before keep their case.
  void SetCapsLock() { capsLock_ = true; }
  bool CapsLock() const { return capsLock_; }

  // --- Ticks ---
  // Waits until the tick counter has changed `ticks` times; 0 or less returns at once.
  void PauseTicks(int ticks);
  int64_t Ticks();

  // --- Speaker ---
  // Frequency taken as unsigned 16 bits; below 37 Hz nothing happens and no time passes.
  void Tone(int frequency, int ticks);
  // One tick's pause, then tune 1-10 of the built-in table with no gaps between its notes.
  void PlayTune(int number);
  // The music language: O<octave>, L<length>, notes A-G; 7/8 sound, 1/8 rest, tempo 120.
  void PlayMusic(std::string_view music);

  // Shows the model now if it changed since it was last shown.
  void Present();

 private:
  void Touch() { dirty_ = true; }
  void PutCell(int index, uint8_t character, int colour);
  // Takes every key the platform already holds into the buffer without waiting.
  void DrainPlatformKeys();
  void Buffer(KeyCode key);
  // Waits until the clock reaches deadlineNs, filing keys that arrive into the buffer.
  void WaitUntilNs(int64_t deadlineNs);
  void PlayNote(uint32_t freqHz, int64_t soundNs, int64_t restNs);

  Platform& platform_;
  ScreenImage cells_{};
  CursorState cursor_{};
  uint8_t attribute_ = 7;
  bool dirty_ = true;
  std::deque<KeyCode> buffer_;
  bool capsLock_ = false;
  int displayType_ = 0;
  // The music language's octave and length stay in force from one string to the next.
  int musicOctave_ = 4;
  int musicLength_ = 4;
  // Music is timed on its own exact schedule so note lengths carry their fractions forward.
  int64_t musicClockNs_ = -1;
};

// The column at which a text starts when centred on the 80-column screen: 40 - length / 2, an exact
// half going to the even neighbour.
int CentredColumn(std::string_view text);
// The same rule around any centre column.
int CentredAround(int centre, int length);

// Rounds to the nearest integer, an exact half to the even neighbour (36.5 -> 36, 35.5 -> 36).
int RoundHalfEven(double value);

// The text PrintInteger shows, without its trailing blank: " 500", "-5".
std::string IntegerText(int value);

// Rewrites the attributes of the first cellCount cells for a monochrome display.
void ToMonochrome(std::span<ScreenCell> buffer, int cellCount);

// Reads an image file (a 7-byte header, then the cells) into image; at most 4000 bytes are taken.
// A missing, short or unreadable file throws FatalError naming the error and the file.
void LoadScreenImage(const std::string& fileName, ScreenImage& image);
// The reading itself, over the file's bytes: image changes only in the cells the data covers. Empty
// when the bytes make an image, else the error as the fatal error report names it.
std::string ReadScreenImageBytes(std::span<const uint8_t> bytes, ScreenImage& image);

}  // namespace korvalen::console
