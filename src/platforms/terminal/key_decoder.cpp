// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/terminal/key_decoder.h"

#include "console/cp437.h"

namespace korvalen::console {

namespace {
constexpr char32_t kEscChar = 27;
// An unknown sequence longer than this is not a sequence: let it go.
constexpr int kLongestSequence = 32;

}  // namespace

KeyCode CharacterKey(char32_t c) {
  if (c == '\r' || c == '\n') return key::kEnter;
  if (c == 8 || c == 127) return key::kBackspace;
  if (c == 0) return 0;
  // The keyboard's own control keys (Ctrl+letter) come as control characters.
  if (c < 0x20) return static_cast<KeyCode>(c);
  // Anything else is typed text. A character without a code page 437 form is dropped, and so is
  // one whose form is a control code (a typed ←, 0x1B, is no Esc).
  const auto byte = TypedTextToCp437(c);
  return byte ? static_cast<KeyCode>(*byte) : KeyCode{0};
}

KeyDecoder::Want KeyDecoder::Wants() const {
  switch (state_) {
    case State::kEscape:
    case State::kSs3:
      return Want::kImmediate;
    case State::kCsi:
      return Want::kShortWait;
    case State::kIdle:
      break;
  }
  return Want::kNone;
}

void KeyDecoder::Idle(const TerminalInput& input, std::vector<KeyCode>& out) {
  switch (input.kind) {
    case TerminalInput::Kind::kNothing:
      return;
    case TerminalInput::Kind::kCharacter:
      if (input.character == kEscChar) {
        state_ = State::kEscape;
        return;
      }
      Emit(CharacterKey(input.character), out);
      return;
    case TerminalInput::Kind::kKey: {
      const auto found = keys_.find(input.key);
      if (found != keys_.end()) Emit(found->second, out);
      return;
    }
  }
}

void KeyDecoder::Feed(const TerminalInput& input, std::vector<KeyCode>& out) {
  const bool nothing = input.kind == TerminalInput::Kind::kNothing;
  const bool character = input.kind == TerminalInput::Kind::kCharacter;
  const char32_t c = input.character;
  switch (state_) {
    case State::kIdle:
      Idle(input, out);
      return;
    case State::kEscape:
      state_ = State::kIdle;
      if (nothing) {
        Emit(key::kEsc, out);
      } else if (character && c == kEscChar) {
        // Esc twice: the first is an Esc of its own, the second may start something.
        Emit(key::kEsc, out);
        state_ = State::kEscape;
      } else if (character && c == '[') {
        state_ = State::kCsi;
        sequenceLength_ = 0;
      } else if (character && c == 'O') {
        state_ = State::kSs3;
      } else if (character) {
        Emit(AltKey(c), out);
      } else {
        // ESC and a key curses knows: Alt+F1-F10 have codes of their own, other keys stay plain.
        std::vector<KeyCode> keys;
        Idle(input, keys);
        for (KeyCode k : keys)
          Emit(k <= key::kF1 && k >= key::kF10 ? static_cast<KeyCode>(k - 45) : k, out);
      }
      return;
    case State::kCsi:
      if (nothing) {
        state_ = State::kIdle;
        // ESC [ and nothing more was Alt+[; a sequence cut short is dropped.
        if (sequenceLength_ == 0) Emit(AltKey('['), out);
        return;
      }
      if (character && c >= 0x20 && c <= 0x3F && sequenceLength_ < kLongestSequence) {
        ++sequenceLength_;  // parameters and intermediates
        return;
      }
      state_ = State::kIdle;
      if (character && c >= 0x40 && c <= 0x7E) return;  // the final byte: the whole sequence goes
      Idle(input, out);
      return;
    case State::kSs3:
      state_ = State::kIdle;
      if (character && c >= 0x40 && c <= 0x7E) return;  // an unknown ESC O x
      Emit(AltKey('O'), out);
      Idle(input, out);
      return;
  }
}

}  // namespace korvalen::console
