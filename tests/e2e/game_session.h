// The real game in a pseudo-terminal, on a game folder of the test's own: the shipped data files
// copied into a temporary folder, and the steps that bring a game to the places the tests need
// (the title, the prompts, the spinner, the countdown, a help page, the manual). Every step waits
// for what it expects on the screen, up to a deadline.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <termios.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "pty_harness.h"

namespace korvalen::e2e {

namespace fs = std::filesystem;

inline constexpr const char* kGameFiles[] = {"KORVALEN.ANS", "KORVALEN.QUE", "KORVALEN.CFG",
                                             "KORVALEN.SCR", "KORVALEN.OPN", "KORVADOC.TXT"};

inline std::vector<uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A temporary folder holding copies of the game's data files; removed with everything in it.
class GameFolder {
 public:
  GameFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/korvalen-game-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    for (const char* name : kGameFiles)
      fs::copy_file(fs::path(KORVALEN_GAME_DIR) / name, path_ / name);
  }
  ~GameFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const fs::path& Path() const { return path_; }
  fs::path operator/(std::string_view name) const { return path_ / name; }
  std::vector<uint8_t> Read(std::string_view name) const { return ReadBytes(path_ / name); }
  void Write(std::string_view name, const std::vector<uint8_t>& bytes) const {
    WriteBytes(path_ / name, bytes);
  }
  // The state file's first word; -32768 when it is shorter than that.
  int Position() const {
    const auto bytes = Read("KORVALEN.CFG");
    if (bytes.size() < 2) return -32768;
    return static_cast<int16_t>(bytes[0] | (bytes[1] << 8));
  }
  // Sets the state file's first word, the rest of the file as it is.
  void SetPosition(int position) const {
    auto bytes = Read("KORVALEN.CFG");
    if (bytes.size() < 2) bytes.resize(2);
    bytes[0] = static_cast<uint8_t>(position & 0xFF);
    bytes[1] = static_cast<uint8_t>((position >> 8) & 0xFF);
    Write("KORVALEN.CFG", bytes);
  }

 private:
  fs::path path_;
};

// The order 1 to count, in that order, as the order file holds it.
inline std::vector<uint8_t> OrderBytes(int count) {
  std::vector<uint8_t> bytes;
  for (int i = 1; i <= count; ++i) {
    const auto value = static_cast<float>(i);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(bits >> (8 * b)));
  }
  return bytes;
}

inline ChildOptions GameOptions(const GameFolder& folder, std::vector<std::string> args = {}) {
  ChildOptions options;
  options.program = KORVALEN_BINARY;
  options.args = std::move(args);
  options.workingDir = folder.Path().string();
  return options;
}

// --- The places of a game. Each returns false when the screen did not come. ---

inline bool AtTitle(PtyTerminal& term) {
  return term.WaitForScreenText("Hit any key to start");
}

// From the title (started with NOSOUND, so no sound question) to the number of players.
inline bool ToPlayerCount(PtyTerminal& term) {
  if (!AtTitle(term)) return false;
  term.Send(" ");
  return term.WaitForScreenText("How many players (1-4)?");
}

// From the title to the first player's start-of-turn prompt, with `players` players named by
// their numbers.
inline bool ToTurnPrompt(PtyTerminal& term, int players = 1) {
  if (!ToPlayerCount(term)) return false;
  term.Send(std::string(1, static_cast<char>('0' + players)));
  for (int p = 1; p <= players; ++p) {
    if (!term.WaitForScreenText("Player #" + std::to_string(p))) return false;
    term.Send("\r");
  }
  return term.WaitForScreenText("hit any key to start spinner.");
}

inline bool InSpinner(PtyTerminal& term) {
  term.Send(" ");
  return term.WaitForScreenText("Hit any key to stop spinner.");
}

// The countdown bar: column 10, rows 3 to 22, a full block for every second left.
constexpr int kBarColumn = 10;
constexpr int kBarTop = 3;
constexpr int kBarSeconds = 20;

// Seconds of the countdown spent as the bar shows them (dark shade cells from the top), or -1
// when the bar is not on the screen.
inline int BarSpent(const PtyTerminal& term) {
  int spent = 0;
  for (int i = 0; i < kBarSeconds; ++i) {
    const uint8_t c = term.At(kBarTop + i, kBarColumn).character;
    if (c == 178) {
      if (spent != i) return -1;
      ++spent;
    } else if (c != 219) {
      return -1;
    }
  }
  return spent;
}

// From the start-of-turn prompt through the spinner and the preview to the running countdown.
inline bool ToCountdown(PtyTerminal& term) {
  if (!InSpinner(term)) return false;
  term.Send(" ");
  return term.WaitFor([&] { return BarSpent(term) == 0; });
}

// --- How the terminal is left ---

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The terminal as it was before the program: the same modes, the normal screen (the last switch to
// the alternate screen followed by the switch back), the cursor shown.
inline void ExpectTerminalAsBefore(const PtyTerminal& term) {
  const termios now = term.Modes();
  const termios& before = term.InitialModes();
  EXPECT_TRUE(SameModes(now, before))
      << std::hex << "iflag " << before.c_iflag << " -> " << now.c_iflag << ", oflag "
      << before.c_oflag << " -> " << now.c_oflag << ", cflag " << before.c_cflag << " -> "
      << now.c_cflag << ", lflag " << before.c_lflag << " -> " << now.c_lflag;
  EXPECT_FALSE(term.AltScreen()) << term.Dump();
  EXPECT_TRUE(term.CursorVisible());
  const std::string& out = term.Output();
  const size_t entered = out.rfind("\x1b[?1049h");
  const size_t left = out.rfind("\x1b[?1049l");
  ASSERT_NE(left, std::string::npos) << "the alternate screen was never left";
  if (entered != std::string::npos) {
    EXPECT_GT(left, entered) << "the alternate screen was not left";
  }
}

}  // namespace korvalen::e2e
