// SPDX-License-Identifier: GPL-3.0-or-later
// End-to-end tests of a real program in a pseudo-terminal. The program runs on the slave side of a
// pty of the given size with TERM set; everything it writes goes into a libvterm screen that the
// test reads cell by cell (character as code page 437, colour indices, bold, blink, reverse). Tests
// never sleep a fixed time: they wait for what they expect to appear, up to a deadline.
//
//   PtyTerminal term({.program = KORVALEN_BINARY, .term = "xterm-256color"});
//   ASSERT_TRUE(term.WaitForText(25, 71, "Sound ON ")) << term.Dump();
//   term.Send("\x1bOP");                    // F1, as an xterm sends it
//   EXPECT_EQ(term.At(3, 20).fg, 231);      // white on the 256-colour palette
//   term.Signal(SIGTERM);
//   EXPECT_EQ(term.WaitExit()->Status(), 143);
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace korvalen::e2e {

using Clock = std::chrono::steady_clock;
// Long enough for a loaded machine; a test that passes waits only as long as it takes.
constexpr Clock::duration kDefaultWait = std::chrono::seconds(15);

constexpr int kDefaultColour = -1;  // the terminal's own default colour: nothing was set
constexpr int kRgbColour = -2;      // a direct RGB colour

struct Cell {
  uint8_t character =
      ' ';  // code page 437; an erased cell reads as a blank, a glyph without a form as 0
  char32_t glyph = U' ';    // the Unicode character shown
  int fg = kDefaultColour;  // palette index 0-255, or one of the two values above
  int bg = kDefaultColour;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  bool underline = false;
};

struct ChildOptions {
  std::string program{};            // path of the executable
  std::vector<std::string> args{};  // arguments after argv[0]
  std::string term = "xterm-256color";
  int rows = 25;
  int columns = 80;
  std::string workingDir{};  // empty: the test's own
  // Set in the child after the defaults (LANG=C.UTF-8, SDL_AUDIODRIVER=dummy; LINES, COLUMNS,
  // ESCDELAY, NO_COLOR, LC_ALL, TMUX and STY removed). An empty value is set as empty.
  std::vector<std::pair<std::string, std::string>> env{};
  std::vector<std::string> unset{};   // removed from the child's environment after that
  std::vector<int> ignoredSignals{};  // started with these signals ignored, as nohup does
  // The size the terminal tells the program at the start when it is not the screen's (a size no
  // screen could hold); 0: the screen's.
  int reportedRows = 0;
  int reportedColumns = 0;
  // The terminal's modes when the program starts; none: those of a new pseudo-terminal.
  std::optional<termios> modes{};
};

struct ExitStatus {
  bool exited = false;  // ended through exit(); else killed by `signal`
  int code = 0;
  int signal = 0;
  // As a shell reports it: the exit code, or 128 + the signal.
  int Status() const { return exited ? code : 128 + signal; }
};

class PtyTerminal {
 public:
  explicit PtyTerminal(const ChildOptions& options);
  ~PtyTerminal();  // a child still running is killed
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  // --- The screen, as far as the program's output has been read (WaitFor reads on) ---
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // 1-based row and column.
  Cell At(int row, int column) const;
  // Code page 437 text of `length` cells from (row, column) on the same row.
  std::string Text(int row, int column, int length) const;
  std::string RowText(int row) const { return Text(row, 1, columns_); }
  // The whole screen as UTF-8 lines, for failure messages.
  std::string Dump() const;
  bool ScreenContains(std::string_view cp437) const;
  bool AltScreen() const { return altScreen_; }
  bool CursorVisible() const { return cursorVisible_; }
  std::pair<int, int> Cursor() const;  // 1-based row, column

  // --- Input ---
  // Bytes as the terminal sends them for keys ("\x1bOP" is F1 on an xterm).
  void Send(std::string_view bytes);
  void Resize(int rows, int columns);
  // Tells the program a new size (with SIGWINCH) but keeps the screen as it is: for sizes no
  // screen could hold, or none at all (0).
  void ReportSize(int rows, int columns);
  void Signal(int sig);
  // Closes the terminal, as closing its window does. The screen stays as it was last read.
  void CloseTerminal();
  // The terminal's modes as the program left them (the slave side's termios).
  termios Modes() const;
  // The modes the terminal had when the program started.
  const termios& InitialModes() const { return initialModes_; }
  // Every byte the program (and what it ran) has written to the terminal so far.
  const std::string& Output() const { return output_; }
  pid_t Pid() const { return pid_; }

  // --- Waiting: reads the program's output until `ready` holds or the time is up. ---
  bool WaitFor(const std::function<bool()>& ready, Clock::duration timeout = kDefaultWait);
  bool WaitForText(int row, int column, std::string_view cp437,
                   Clock::duration timeout = kDefaultWait);
  bool WaitForScreenText(std::string_view cp437, Clock::duration timeout = kDefaultWait);
  // Waits for the program to end; nothing when it is still running at the deadline.
  std::optional<ExitStatus> WaitExit(Clock::duration timeout = kDefaultWait);
  bool Running();

 private:
  // Reads what the program wrote, waiting at most waitMs for the first byte.
  void Pump(int waitMs);
  void Reap(int flags);
  friend int OnTermProp(int, void*, void*);

  int master_ = -1;
  pid_t pid_ = -1;
  std::optional<ExitStatus> exit_;
  bool outputEnded_ = false;
  int rows_;
  int columns_;
  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  bool altScreen_ = false;
  bool cursorVisible_ = true;
  termios initialModes_{};
  std::string output_;
};

// The text as code page 437 bytes, for texts written in UTF-8 in a test.
std::string Cp437(std::string_view utf8);

}  // namespace korvalen::e2e
