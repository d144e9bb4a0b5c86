// SPDX-License-Identifier: GPL-3.0-or-later
// What the end-to-end tests of the real programs share: a game folder of their own for each test
// (a copy of the built data files in a fresh temporary folder), the screens the images should give
// on a 256-colour terminal, and whole-screen snapshots to compare cell by cell.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "console/console.h"
#include "console/cp437.h"
#include "pty_harness.h"

namespace korvalen::e2e {

// The nearest xterm colours of the sixteen PC colours, as a 256-colour terminal shows them.
inline constexpr int kXtermColour[16] = {16,  19, 34, 37, 124, 127, 130, 248,
                                         240, 63, 83, 87, 203, 207, 227, 231};

inline constexpr const char* kF1 = "\x1bOP";  // as an xterm sends it
inline constexpr const char* kEscKey = "\x1b";

// A text cut or padded with blanks to a field's width, as the screen shows it.
inline std::string Padded(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

class GameFolder {
 public:
  enum class Contents { kBuiltFiles, kNothing };

  // A fresh folder holding a copy of every data file of the built game folder (or nothing); the
  // programs stay where they were built unless CopyProgram puts one here.
  explicit GameFolder(Contents contents = Contents::kBuiltFiles) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "korvalen-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    if (contents == Contents::kNothing) return;
    for (const auto& entry : fs::directory_iterator(KORVALEN_GAME_DIR)) {
      if (!entry.is_regular_file()) continue;
      const bool program =
          (entry.status().permissions() & fs::perms::owner_exec) != fs::perms::none;
      if (!program) fs::copy_file(entry.path(), path_ / entry.path().filename());
    }
  }
  ~GameFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void Remove(const std::string& name) const { std::filesystem::remove(path_ / name); }

  // A built program copied in, so that it runs from this folder.
  std::filesystem::path CopyProgram(const std::string& name) const {
    const auto to = path_ / name;
    std::filesystem::copy_file(std::filesystem::path(KORVALEN_GAME_DIR) / name, to);
    return to;
  }

  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The state file's first word, the question position the next start resumes from.
  int SavedPosition() const {
    const std::string bytes = Read("KORVALEN.CFG");
    if (bytes.size() < 2) return -1;
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[0]) |
                                (static_cast<uint8_t>(bytes[1]) << 8));
  }
  // A position inside the order: the start resumes there and draws no new order.
  void SetSavedPosition(int position) const {
    std::string bytes = Read("KORVALEN.CFG");
    if (bytes.size() < 2) bytes.resize(2);
    bytes[0] = static_cast<char>(position & 0xFF);
    bytes[1] = static_cast<char>((position >> 8) & 0xFF);
    std::ofstream(path_ / "KORVALEN.CFG", std::ios::binary | std::ios::trunc) << bytes;
  }

  // An image file read here on its own (a 7-byte header, then 2000 cells of a character and an
  // attribute), so that a fault in the game's own reading cannot hide behind the same fault here.
  console::ScreenImage Image(const std::string& name) const {
    const std::string bytes = Read(name);
    constexpr size_t kHeader = 7;
    if (bytes.size() < kHeader + size_t{2} * console::kCellCount || bytes[0] != '\xFD') {
      throw std::runtime_error(name + " is no screen image");
    }
    console::ScreenImage image;
    for (size_t i = 0; i < image.size(); ++i) {
      image[i].character = static_cast<uint8_t>(bytes[kHeader + 2 * i]);
      image[i].attribute = static_cast<uint8_t>(bytes[kHeader + 2 * i + 1]);
    }
    return image;
  }

 private:
  std::filesystem::path path_;
};

// What a program run to its end printed, and how it ended.
struct ToolRun {
  int status = -1;     // the exit status; -1 when it did not exit
  std::string output;  // standard output and standard error together
};

// Runs a program (no shell) in `workingDir` and waits for it.
inline ToolRun RunTool(const std::string& program, const std::vector<std::string>& args,
                       const std::filesystem::path& workingDir) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
  const pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(pipeFds[1], STDERR_FILENO);
    close(pipeFds[0]);
    close(pipeFds[1]);
    if (chdir(workingDir.c_str()) != 0) _exit(126);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  ToolRun run;
  char buffer[4096];
  for (ssize_t got; (got = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    run.output.append(buffer, static_cast<size_t>(got));
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) run.status = WEXITSTATUS(status);
  return run;
}

// The real game started in the folder, on an xterm with 256 colours unless the test says otherwise.
inline ChildOptions Korvalen(const GameFolder& folder, std::vector<std::string> args = {}) {
  ChildOptions options;
  options.program = KORVALEN_BINARY;
  options.args = std::move(args);
  options.workingDir = folder.Path().string();
  return options;
}

// --- Whole screens ---

using Snapshot = std::vector<Cell>;  // rows 1-25, columns 1-80, row by row

inline bool SameCell(const Cell& a, const Cell& b) {
  return a.character == b.character && a.fg == b.fg && a.bg == b.bg && a.bold == b.bold &&
         a.blink == b.blink && a.reverse == b.reverse && a.underline == b.underline;
}

inline Snapshot Take(const PtyTerminal& term) {
  Snapshot cells;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column)
      cells.push_back(term.At(row, column));
  }
  return cells;
}

// How a cell of an image looks on a 256-colour terminal that can blink.
inline Cell ExpectedCell(const console::ScreenCell& cell) {
  Cell out;
  out.character = cell.character == 0 ? ' ' : cell.character;
  out.glyph = console::Cp437ToUnicode(cell.character);
  out.fg = kXtermColour[cell.attribute & 0x0F];
  out.bg = kXtermColour[(cell.attribute >> 4) & 0x07];
  out.blink = (cell.attribute & console::kBlinkBit) != 0;
  return out;
}

inline Snapshot ExpectedScreen(const console::ScreenImage& image) {
  Snapshot cells;
  for (const auto& cell : image) cells.push_back(ExpectedCell(cell));
  return cells;
}

inline bool SameScreen(const Snapshot& a, const Snapshot& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameCell(a[i], b[i])) return false;
  }
  return true;
}

inline std::string Describe(const Cell& c) {
  std::string glyph;
  console::AppendUtf8(glyph, c.glyph);
  return "'" + glyph + "' (" + std::to_string(c.character) + ") fg " + std::to_string(c.fg) +
         " bg " + std::to_string(c.bg) + (c.bold ? " bold" : "") + (c.blink ? " blink" : "") +
         (c.reverse ? " reverse" : "") + (c.underline ? " underline" : "");
}

// The first cells that differ, for a failure message.
inline std::string Differences(const Snapshot& expected, const Snapshot& actual, int most = 8) {
  std::string out;
  int shown = 0;
  for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
    if (SameCell(expected[i], actual[i])) continue;
    if (shown++ == most) return out + "...\n";
    out += "row " + std::to_string(i / console::kColumns + 1) + " column " +
           std::to_string(i % console::kColumns + 1) + ": expected " + Describe(expected[i]) +
           ", shown " + Describe(actual[i]) + "\n";
  }
  if (expected.size() != actual.size()) out += "the screens differ in size\n";
  return out;
}

// Waits until the terminal shows exactly this screen.
inline ::testing::AssertionResult ShowsScreen(PtyTerminal& term, const Snapshot& expected,
                                              Clock::duration timeout = kDefaultWait) {
  if (term.WaitFor([&] { return SameScreen(expected, Take(term)); }, timeout)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "the screen is not the expected one:\n"
                                       << Differences(expected, Take(term)) << term.Dump();
}

// Waits until check passes; when it never does, its last failure tells why. Everything a test
// looks at after a change is waited for this way: a screen may arrive in several reads, and curses
// need not send the rows in order.
inline ::testing::AssertionResult Eventually(
    PtyTerminal& term, const std::function<::testing::AssertionResult()>& check,
    Clock::duration timeout = kDefaultWait) {
  ::testing::AssertionResult last = ::testing::AssertionFailure();
  term.WaitFor(
      [&] {
        last = check();
        return static_cast<bool>(last);
      },
      timeout);
  if (!last) last << "\n" << term.Dump();
  return last;
}

// The text at a place, as a check for Eventually.
inline ::testing::AssertionResult TextAt(const PtyTerminal& term, int row, int column,
                                         std::string_view cp437) {
  const std::string shown = term.Text(row, column, static_cast<int>(cp437.size()));
  if (shown == cp437) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "row " << row << " column " << column << " shows \"" << console::Cp437ToUtf8(shown)
         << "\", not \"" << console::Cp437ToUtf8(cp437) << "\"";
}

inline bool SameModes(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
         cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

// The terminal as the shell had it: exactly the modes it had before the program, the normal screen
// (the last switch to the alternate screen followed by the switch back), the cursor shown.
inline void ExpectTerminalRestored(const PtyTerminal& term) {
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
