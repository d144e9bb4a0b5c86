// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/textin.h"

#include <optional>
#include <string_view>

namespace korvalen::console {

namespace {

// The refusal a numbers-only field sounds for any other character.
constexpr std::string_view kRefusal = "L16O3EC";

// Scan lines of the two cursor shapes: 8-line cells on a colour adapter, 14 on the monochrome one.
struct CursorShapes {
  int underlineFirst, underlineLast, blockFirst, blockLast;
};

class Field {
 public:
  Field(Console& con, const std::string& original, int maxLength, int colour)
      : con_(con),
        original_(original),
        maxLength_(maxLength),
        colour_(colour),
        row_(con.CursorRow()),
        column_(con.CursorColumn()),
        shapes_(con.IsMonochromeAdapter() ? CursorShapes{12, 13, 0, 13}
                                          : CursorShapes{6, 7, 0, 7}) {}

  // The start of editing, and of editing again after Alt+R: the caller's text, all edits gone.
  void Start() {
    work_ = original_ + std::string(static_cast<size_t>(maxLength_) - original_.size(), ' ');
    used_ = static_cast<int>(original_.size());
    MoveTo(1);
    SetInsert(false);
    con_.WriteAtCursor(work_, colour_);
    con_.SetCursorVisible(true);
  }

  // Runs the main loop until the field is left; returns the exit code.
  int Edit(int numbersOnly, int capsOn, int helpTopic, const TextinHooks& hooks) {
    for (;;) {
      if (position_ > used_ && insert_) SetInsert(false);
      if (position_ > maxLength_) return textin_exit::kNext;
      const KeyCode key = con_.NextKey();
      if (key < 0) {
        if (const auto code = ExtendedKey(key, helpTopic, hooks)) return *code;
      } else if (key < 32) {
        if (key == key::kEnter || key == key::kTab) return textin_exit::kNext;
        if (key == key::kEsc) return textin_exit::kEscape;
        if (key == key::kBackspace && position_ > 1) {
          MoveTo(position_ - 1);
          Delete();
        }
      } else if (TypeCharacter(key, numbersOnly, capsOn)) {
        return textin_exit::kNext;
      }
    }
  }

  // Leaving: overwrite mode, the text cut to its used length, the cursor hidden where it stands.
  std::string Leave() {
    SetInsert(false);
    con_.SetCursorVisible(false);
    return work_.substr(0, static_cast<size_t>(used_));
  }

 private:
  // A key without a character; returns the exit code when the key leaves the field.
  std::optional<int> ExtendedKey(KeyCode key, int helpTopic, const TextinHooks& hooks) {
    switch (key) {
      case key::kF1:
        WithCursorKept([&] {
          if (hooks.help) hooks.help(helpTopic);
        });
        break;
      case key::kF2:
        WithCursorKept([&] {
          if (hooks.toggleSound) hooks.toggleSound();
        });
        break;
      case key::kShiftTab:
      case key::kUp:
        return textin_exit::kPrevious;
      case key::kDown:
        return textin_exit::kNext;
      case key::kLeft:
        if (position_ == 1) return textin_exit::kPrevious;
        MoveTo(position_ - 1);
        break;
      case key::kRight:  // from the last cell this leaves the field at the top of the loop
        MoveTo(position_ + 1);
        break;
      case key::kHome:
        MoveTo(1);
        break;
      case key::kEnd:  // a text that fills the field thus leaves it
        MoveTo(used_ + 1);
        break;
      case key::kCtrlLeft:
        WordLeft();
        break;
      case key::kCtrlRight:
        WordRight();
        break;
      case key::kIns:
        if (insert_) {
          SetInsert(false);
        } else if (position_ <= used_ && used_ < maxLength_) {
          SetInsert(true);
        }
        break;
      case key::kDel:
        Delete();
        break;
      case key::kCtrlEnd:
        if (position_ <= used_) {
          for (int p = position_; p <= used_; ++p) Cell(p) = ' ';
          RedrawFromCursorTo(used_);
          used_ = position_ - 1;
        }
        break;
      case key::kAltC:
        work_.assign(static_cast<size_t>(maxLength_), ' ');
        used_ = 0;
        SetInsert(false);
        MoveTo(1);
        con_.WriteAtCursor(work_, colour_);
        break;
      case key::kAltR:
        Start();
        break;
      default:
        break;
    }
    return std::nullopt;
  }

  // A character 32-255; returns true when typing it leaves the field.
  bool TypeCharacter(KeyCode key, int numbersOnly, int capsOn) {
    auto c = static_cast<uint8_t>(key);
    if (capsOn != 0 && c >= 'a' && c <= 'z') c &= 0x5F;
    if (numbersOnly != 0 && (c < '0' || c > '9')) {
      con_.PlayMusic(kRefusal);
      return false;
    }
    const int old = position_;
    con_.WriteAtCursor(std::string(1, static_cast<char>(c)), colour_);
    MoveTo(position_ + 1);
    if (!insert_) {
      Cell(old) = static_cast<char>(c);
      if (old > used_) used_ = old;  // the blanks before it become part of the text
      return used_ == maxLength_ && position_ > maxLength_;
    }
    ++used_;
    work_.insert(Index(old), 1, static_cast<char>(c));
    work_.pop_back();  // the field's last character falls off
    RedrawFromCursorTo(used_);
    return used_ == maxLength_;
  }

  // Removes the character under the cursor; the rest moves left and a blank enters at the end.
  void Delete() {
    if (position_ > used_) return;
    work_.erase(Index(position_), 1);
    work_.push_back(' ');
    RedrawFromCursorTo(maxLength_);
    --used_;
  }

  // Word left: over the blanks just before the cursor, then over the word before them.
  void WordLeft() {
    int p = position_;
    while (p > 1 && Cell(p - 1) == ' ') --p;
    while (p > 1 && Cell(p - 1) != ' ') --p;
    MoveTo(p);
  }

  // Word right: past this word and the blanks after it, to the next word within the used length.
  void WordRight() {
    int p = position_;
    while (p <= used_ && Cell(p) != ' ') ++p;
    while (p <= used_ && Cell(p) == ' ') ++p;
    if (p <= used_) MoveTo(p);
  }

  void RedrawFromCursorTo(int last) {
    if (last < position_) return;
    con_.WriteAtCursor(
        std::string_view(work_).substr(Index(position_), Index(last + 1) - Index(position_)),
        colour_);
  }

  // F1 and F2 may move the cursor and change its look; the field's cursor comes back as it was.
  template <typename F>
  void WithCursorKept(F action) {
    const CursorState kept = con_.cursor();
    action();
    con_.MoveCursor(kept.row, kept.column);
    con_.SetCursorShape(kept.firstScanLine, kept.lastScanLine);
    con_.SetCursorVisible(kept.visible);
  }

  void SetInsert(bool on) {
    insert_ = on;
    if (on) {
      con_.SetCursorShape(shapes_.blockFirst, shapes_.blockLast);
    } else {
      con_.SetCursorShape(shapes_.underlineFirst, shapes_.underlineLast);
    }
  }

  void MoveTo(int position) {
    position_ = position;
    con_.MoveCursor(row_, column_ + position - 1);
  }

  static size_t Index(int position) { return static_cast<size_t>(position - 1); }
  char& Cell(int position) { return work_[Index(position)]; }

  Console& con_;
  const std::string& original_;
  const int maxLength_;
  const int colour_;
  const int row_;
  const int column_;
  const CursorShapes shapes_;
  std::string work_;  // always maxLength_ characters: the text, then blanks
  int used_ = 0;      // how many characters of work_ are the text, blanks included
  int position_ = 1;  // 1 to maxLength_ + 1: the cell the cursor stands on
  bool insert_ = false;
};

}  // namespace

void TEXTIN(Console& console, std::string& text, int maxLength, int numbersOnly, int capsOn,
            int& exitCode, int colour, int helpTopic, const TextinHooks& hooks) {
  exitCode = textin_exit::kNext;
  if (maxLength < 0 || text.size() > static_cast<size_t>(maxLength)) return;
  const std::string original = text;
  Field field(console, original, maxLength, colour);
  field.Start();
  exitCode = field.Edit(numbersOnly, capsOn, helpTopic, hooks);
  text = field.Leave();
}

}  // namespace korvalen::console
