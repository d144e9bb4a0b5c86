// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal platform: the cell model drawn with ncursesw and keys read through it (the table of
// the terminal's special keys is terminal_keys.cpp's). The clock comes from platforms/clock/, the
// signals and other programs from platforms/host/, the speaker from the program.
#define NCURSES_WIDECHAR 1
#include "platforms/terminal/terminal_platform.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <ncursesw/term.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "console/program_end.h"
#include "platforms/clock/game_clock.h"
#include "platforms/clock/monotonic_clock.h"
#include "platforms/clock/wait_planner.h"
#include "platforms/host/child_program.h"
#include "platforms/host/exit_signals.h"
#include "platforms/host/resize_signal.h"
#include "platforms/host/restore_actions.h"
#include "platforms/host/signal_wake.h"
#include "platforms/host/terminal_restore.h"
#include "platforms/terminal/cell_style.h"
#include "platforms/terminal/key_decoder.h"
#include "platforms/terminal/terminal_keys.h"
#include "platforms/terminal/text_wrap.h"

// terminfo's macros (lines, columns, ...) would clash with ordinary names below.
#undef lines
#undef columns

namespace korvalen::console {

namespace {

// How long an ESC waits for the rest of a sequence unless the user's ESCDELAY says otherwise:
// long enough for a sequence split on a slow link, short enough that Esc alone feels immediate.
constexpr int kEscDelayMs = 100;
// The terminal saying this many times in a row that there is input, with curses finding no key in
// it, is an input that has ended (a closed window) even where the terminal does not say so. A
// genuine end says so at once every time, so this costs a few milliseconds at most.
constexpr int kEndOfInputErrors = 50;
// The largest terminal the game takes as it is. Curses keeps sizes in 16 bits and three copies of
// every cell: a terminal that says it is larger (no real one is) is taken as this large, and the
// game stands in the middle of that part of it.
constexpr int kLargestRows = 500;
constexpr int kLargestColumns = 1000;
// Adds the terminal's sequence for a capability to the bytes that put the terminal back.
void AppendCapability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  AppendRestoreBytes(s);
}

bool LocaleIsUtf8() {
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr &&
         (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

bool NoColorRequested() {
  // NO_COLOR: present and not empty.
  const char* value = std::getenv("NO_COLOR");
  return value != nullptr && value[0] != '\0';
}

bool HasCapability(const char* name) {
  const char* s = tigetstr(name);
  return s != nullptr && s != reinterpret_cast<const char*>(-1);
}

std::string CannotUseThisTerminal() {
  const char* term = std::getenv("TERM");
  return std::string("Korvalen cannot use this terminal (TERM=") + (term ? term : "") + ").";
}

// Curses tells only that it could not set the terminal up. Where that was for want of a resource
// (the open files, the memory: curses could not even read the terminal's description), the notice
// names the resource and its limit instead of blaming a terminal that is fine. `error` is the
// errno curses left; a descriptor that cannot be had now says so too, whatever that is.
std::optional<std::string> ResourceShortage(int error) {
  const int probe = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (probe >= 0) {
    close(probe);
  } else if (errno == EMFILE || errno == ENFILE) {
    error = errno;
  }
  auto limitOf = [](int resource, const char* option, rlim_t unit, const char* units) {
    rlimit limit{};
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::string();
    return std::string(" (the limit, ulimit ") + option + ", is " +
           std::to_string(limit.rlim_cur / unit) + units + ")";
  };
  if (error == EMFILE) {
    return "Korvalen cannot start: too many open files" + limitOf(RLIMIT_NOFILE, "-n", 1, "") + ".";
  }
  if (error == ENFILE)
    return std::string("Korvalen cannot start: the system has too many open files.");
  if (error == ENOMEM) {
    return "Korvalen cannot start: out of memory" + limitOf(RLIMIT_AS, "-v", 1024, " KiB") + ".";
  }
  return std::nullopt;
}

// Why TERM names a terminal the game cannot be drawn on: one that can neither place the cursor nor
// clear the screen (dumb), or one that prints on paper (a hardcopy terminal); or why it cannot be
// set up at all for want of a resource. A TERM that names no known terminal is left to curses,
// which refuses it itself.
std::optional<std::string> TerminalRefusal() {
  int error = 0;
  errno = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    const int why = errno;
    // Curses itself says 1 for a hardcopy terminal.
    if (error == 1) return CannotUseThisTerminal();
    return ResourceShortage(why);
  }
  const bool cannot = !HasCapability("cup") || !HasCapability("clear");
  // Curses sets the terminal up again as it starts; a refused one is kept as it is until the end.
  if (!cannot) del_curterm(cur_term);
  if (cannot) return CannotUseThisTerminal();
  return std::nullopt;
}

class TerminalPlatform final : public Platform {
 public:
  TerminalPlatform(const TerminalOptions& options, std::unique_ptr<Speaker> speaker);
  ~TerminalPlatform() override { Restore(); }
  TerminalPlatform(const TerminalPlatform&) = delete;
  TerminalPlatform& operator=(const TerminalPlatform&) = delete;

  int64_t nowNs() override { return clock_.GameNs(MonotonicNs()); }
  void show(const ScreenImage& cells, const CursorState& cursor) override;
  std::optional<KeyCode> readKey(int64_t deadlineNs) override;
  void speaker(uint32_t freqHz, int64_t atNs) override;
  bool runProgram(const std::string& name) override;
  DisplayKind displayKind() override {
    return mode_ == ColourMode::kMonochrome ? DisplayKind::kMonochrome : DisplayKind::kColour;
  }

  // Gives the terminal back: curses ended, the signal handlers as they were.
  void Restore();

 private:
  enum class ReadKind { kInput, kTimeout, kResize, kEnd };
  struct Read {
    ReadKind kind;
    TerminalInput input;
  };

  void SetUpColours(bool wanted);
  // Gives curses the terminal's size as it is now, within what curses can hold, and lays the
  // screen out again.
  void TakeSize();
  // Lays the screen out for curses' size; starts or ends the stand-still of the clock.
  void Layout();
  void Draw();
  void DrawCells();
  void DrawMessage();
  bool SoftwareBlinking() const;
  bool BlinkOffNow() const { return (MonotonicNs() / kTextBlinkHalfNs) % 2 == 1; }
  // One key (or resize) from curses, which may hold input already read that poll cannot see;
  // nothing when it has none. Never waits, except for the rest of a key sequence that has begun.
  std::optional<Read> ReadCurses();
  // Reads what curses holds, else sleeps until input, a signal or waitMs (-1: no limit) and reads
  // again.
  Read ReadTerminal(int waitMs);

  bool taken_ = false;
  SCREEN* screen_ = nullptr;
  std::unique_ptr<Speaker> audio_;
  bool utf8_ = false;
  ColourMode mode_ = ColourMode::kMonochrome;
  bool terminalBlinks_ = false;
  int escDelayMs_ = kEscDelayMs;
  KeyDecoder decoder_{{}};
  std::deque<KeyCode> pending_;
  int earlyErrors_ = 0;

  GameClock clock_;
  bool tooSmall_ = false;
  int rows_ = 0;
  int cols_ = 0;
  int top_ = 0;
  int left_ = 0;

  ScreenImage cells_{};
  CursorState cursor_{};
  bool blinkOff_ = false;
  int cursorMode_ = -1;  // what curs_set was last given
};

TerminalPlatform::TerminalPlatform(const TerminalOptions& options,
                                   std::unique_ptr<Speaker> speaker) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw Notice("Korvalen runs in a terminal: its input and output must be one.");
  }
  if (const auto refusal = TerminalRefusal()) throw Notice(*refusal);
  std::setlocale(LC_ALL, "");
  utf8_ = LocaleIsUtf8();
  // The speaker starts its audio with the first sound: the title needs none, and a game with the
  // sound off never starts it.
  audio_ = std::move(speaker);

  SaveShellModes();
  // A user's ESCDELAY wins; curses reads it itself.
  if (std::getenv("ESCDELAY") == nullptr) set_escdelay(kEscDelayMs);
  // The game takes the terminal's size itself, so that a size curses cannot hold never reaches it.
  // Curses installs its own handler only where the signal has none.
  WatchResizeSignal();
  // Curses reads the size itself as it starts, and fails on one it cannot hold; it is told the
  // largest size the game takes instead, through the variables it lets override the terminal.
  struct SizeVariable {
    const char* name;
    std::optional<std::string> before;
  };
  SizeVariable sizeVariables[] = {{"LINES", {}}, {"COLUMNS", {}}};
  winsize startSize{};
  const bool tooLarge = ioctl(STDOUT_FILENO, TIOCGWINSZ, &startSize) == 0 &&
                        (startSize.ws_row > kLargestRows || startSize.ws_col > kLargestColumns);
  if (tooLarge) {
    const int sizes[] = {std::min<int>(startSize.ws_row, kLargestRows),
                         std::min<int>(startSize.ws_col, kLargestColumns)};
    for (size_t i = 0; i < std::size(sizeVariables); ++i) {
      if (const char* value = std::getenv(sizeVariables[i].name)) sizeVariables[i].before = value;
      setenv(sizeVariables[i].name, std::to_string(sizes[i]).c_str(), 1);
    }
  }
  errno = 0;
  screen_ = newterm(nullptr, stdout, stdin);
  const int newtermError = errno;
  if (tooLarge) {
    for (const auto& v : sizeVariables) {
      if (v.before) {
        setenv(v.name, v.before->c_str(), 1);
      } else {
        unsetenv(v.name);
      }
    }
  }
  if (screen_ == nullptr) {
    UnwatchResizeSignal();
    throw Notice(ResourceShortage(newtermError).value_or(CannotUseThisTerminal()));
  }
  taken_ = true;
  ClearPendingExitSignal();
  RestoreAtExit([](void* self) { static_cast<TerminalPlatform*>(self)->Restore(); }, this);
  ClearRestoreBytes();
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmkx");
  AppendCapability("rmcup");
  ArmTerminalRestore();

  // cbreak, not raw: Ctrl+C still interrupts, and ends the game the way SIGINT does.
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  meta(stdscr, TRUE);
  // Ctrl+S and Ctrl+Q are keys, as on the PC, not the terminal's flow control that would freeze the
  // screen. Curses is told the modes are its own, so it puts them back after another program ran.
  if (termios modes{}; tcgetattr(STDIN_FILENO, &modes) == 0) {
    modes.c_iflag &= static_cast<tcflag_t>(~(IXON | IXOFF));
    tcsetattr(STDIN_FILENO, TCSANOW, &modes);
    def_prog_mode();
  }
  // Every screen shown is drawn whole: curses would otherwise break off an update when a key is
  // waiting, and the player would see half of a screen.
  typeahead(-1);
  escDelayMs_ = std::max(get_escdelay(), 1);
  SetUpColours(options.colour && !NoColorRequested());
  decoder_ = KeyDecoder(MakeKeyMap());
  curs_set(0);
  cursorMode_ = 0;
  InstallExitSignalHandlers();

  clock_.Start(MonotonicNs(), TestClockSpeed(std::getenv(kTestClockSpeedVariable)));
  // Curses took the size it was told at the start; take it again, within bounds.
  TakeSize();
  // The game's first screen is drawn when the game shows it: painting the empty one first would
  // send the terminal a whole screen for nothing. A terminal too small shows its message now.
  if (tooSmall_) Draw();
}

void TerminalPlatform::SetUpColours(bool wanted) {
  mode_ = ColourMode::kMonochrome;
  if (wanted && has_colors() && start_color() == OK) {
    if (COLORS >= 256 && COLOR_PAIRS >= PairsNeeded(ColourMode::k256)) {
      mode_ = ColourMode::k256;
    } else if (COLORS >= 16 && COLOR_PAIRS >= PairsNeeded(ColourMode::kSixteen)) {
      mode_ = ColourMode::kSixteen;
    } else if (COLORS >= 8 && COLOR_PAIRS >= PairsNeeded(ColourMode::kEight)) {
      mode_ = ColourMode::kEight;
      // Pair 0 becomes light grey on black, so all 64 combinations fit.
      assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    }
    // Every cell has a pair of its own above 0 in these modes, so pair 0 can be the terminal's
    // default colours: curses goes back to pair 0 after every update, and that reset is then the
    // shortest one it can send.
    if (mode_ == ColourMode::k256 || mode_ == ColourMode::kSixteen) use_default_colors();
    for (const auto& p : ColourPairs(mode_)) {
      init_pair(static_cast<short>(p.pair), static_cast<short>(p.foreground),
                static_cast<short>(p.background));
    }
  }
  // Blink where the terminal has it, and where it keeps it together with colours (ncv bit 3).
  int noColourVideo = tigetnum("ncv");
  if (noColourVideo < 0) noColourVideo = 0;
  terminalBlinks_ =
      HasCapability("blink") && (mode_ == ColourMode::kMonochrome || (noColourVideo & 8) == 0);
}

void TerminalPlatform::Restore() {
  if (taken_) {
    taken_ = false;
    if (audio_) audio_->Set(0, MonotonicNs());
    endwin();
    DisarmTerminalRestore();
    std::fflush(stdout);
    RemoveExitSignalHandlers();
    UnwatchResizeSignal();
    delscreen(screen_);
    screen_ = nullptr;
  }
  audio_.reset();
  CancelRestoreAtExit(this);
}

void TerminalPlatform::TakeSize() {
  ClearResizeSignal();
  winsize size{};
  const bool known = (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ||
                      ioctl(STDIN_FILENO, TIOCGWINSZ, &size) == 0) &&
                     size.ws_row > 0 && size.ws_col > 0;
  // A terminal that does not know its size (0) keeps the size it had.
  if (known) {
    const int rows = std::min<int>(size.ws_row, kLargestRows);
    const int columns = std::min<int>(size.ws_col, kLargestColumns);
    if (rows != LINES || columns != COLS) resize_term(rows, columns);
  }
  // Drawn again even at the same size: the terminal may have changed size and back between two
  // looks, and a terminal may lose or move what it showed when it changes size.
  Layout();
}

void TerminalPlatform::Layout() {
  rows_ = LINES;
  cols_ = COLS;
  const bool small = rows_ < kRows || cols_ < kColumns;
  if (small && !tooSmall_) {
    clock_.StandStill(MonotonicNs());
  } else if (!small && tooSmall_) {
    clock_.Run(MonotonicNs());
  }
  tooSmall_ = small;
  top_ = small ? 0 : (rows_ - kRows) / 2;
  left_ = small ? 0 : (cols_ - kColumns) / 2;
  // Everything is drawn again, margin and all.
  erase();
  clearok(curscr, TRUE);
}

bool TerminalPlatform::SoftwareBlinking() const {
  if (terminalBlinks_ || tooSmall_) return false;
  return std::any_of(cells_.begin(), cells_.end(),
                     [](const ScreenCell& c) { return (c.attribute & kBlinkBit) != 0; });
}

void TerminalPlatform::show(const ScreenImage& cells, const CursorState& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  if (!tooSmall_) Draw();
}

void TerminalPlatform::Draw() {
  if (tooSmall_) {
    DrawMessage();
  } else {
    DrawCells();
  }
  refresh();
}

void TerminalPlatform::DrawMessage() {
  // Black all over, as the game's own margin is: the terminal's default colours are its theme's.
  const CellLook black = LookOf(0x00, mode_, true, false);
  cchar_t blank{};
  const wchar_t space[2] = {L' ', L'\0'};
  setcchar(&blank, space, A_NORMAL, static_cast<short>(black.pair), nullptr);
  for (int row = 0; row < rows_; ++row) mvhline_set(row, 0, &blank, cols_);
  const std::string need = std::to_string(kColumns) + "x" + std::to_string(kRows);
  const std::string text = "Korvalen needs a terminal of at least " + std::to_string(kColumns) +
                           " columns and " + std::to_string(kRows) + " rows (" + need +
                           "); this one is " + std::to_string(cols_) + "x" + std::to_string(rows_) +
                           ".  Please make it larger.";
  const auto lines = Wrap(text, std::max(cols_, 1));
  const CellLook look = LookOf(0x07, mode_, true, false);
  const int first = std::max(0, (rows_ - static_cast<int>(lines.size())) / 2);
  for (size_t i = 0; i < lines.size() && first + static_cast<int>(i) < rows_; ++i) {
    const int width = static_cast<int>(lines[i].size());
    attr_set(A_NORMAL, static_cast<short>(look.pair), nullptr);
    mvaddstr(first + static_cast<int>(i), std::max(0, (cols_ - width) / 2), lines[i].c_str());
  }
  attr_set(A_NORMAL, 0, nullptr);
  if (cursorMode_ != 0) {
    curs_set(0);
    cursorMode_ = 0;
  }
}

void TerminalPlatform::DrawCells() {
  // The margin around the game is painted black, so no theme of the terminal shows. (Not through
  // the window's background: that would also colour every cell drawn in pair 0.)
  if (rows_ > kRows || cols_ > kColumns) {
    const CellLook margin = LookOf(0x00, mode_, true, false);
    cchar_t blank{};
    const wchar_t space[2] = {L' ', L'\0'};
    setcchar(&blank, space, A_NORMAL, static_cast<short>(margin.pair), nullptr);
    for (int row = 0; row < rows_; ++row) {
      const bool gameRow = row >= top_ && row < top_ + kRows;
      const int right = cols_ - left_ - kColumns;
      if (!gameRow) {
        mvhline_set(row, 0, &blank, cols_);
        continue;
      }
      if (left_ > 0) mvhline_set(row, 0, &blank, left_);
      if (right > 0) mvhline_set(row, left_ + kColumns, &blank, right);
    }
  }
  blinkOff_ = !terminalBlinks_ && BlinkOffNow();
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const ScreenCell& cell =
          cells_[static_cast<size_t>(row) * kColumns + static_cast<size_t>(column)];
      const CellLook look = LookOf(cell.attribute, mode_, terminalBlinks_, blinkOff_);
      wchar_t glyph[2] = {L' ', L'\0'};
      if (!look.hidden) {
        glyph[0] =
            utf8_ ? static_cast<wchar_t>(Cp437ToUnicode(cell.character))
                  : static_cast<wchar_t>(static_cast<unsigned char>(Cp437ToAscii(cell.character)));
      }
      attr_t attrs = A_NORMAL;
      if (look.bold) attrs |= A_BOLD;
      if (look.blink) attrs |= A_BLINK;
      if (look.reverse) attrs |= A_REVERSE;
      cchar_t cc{};
      setcchar(&cc, glyph, attrs, static_cast<short>(look.pair), nullptr);
      // The bottom right cell of an exact 80x25 terminal: curses writes it without scrolling, but
      // says it could not move the cursor past it.
      mvadd_wch(top_ + row, left_ + column, &cc);
    }
  }
  // The PC's two cursor shapes: an underline (curses' normal cursor) and a full block (its very
  // visible one).
  const int mode = !cursor_.visible ? 0 : (cursor_.firstScanLine <= 2 ? 2 : 1);
  if (mode != cursorMode_) {
    if (curs_set(mode) == ERR && mode == 2) curs_set(1);
    cursorMode_ = mode;
  }
  // A hidden cursor stays wherever the last change left it: parking it at its place after every
  // update and fetching it back for the next one would cost two cursor moves each time.
  leaveok(stdscr, mode == 0 ? TRUE : FALSE);
  if (mode == 0) return;
  const int row = std::clamp(cursor_.row, 1, kRows) - 1;
  const int column = std::clamp(cursor_.column, 1, kColumns) - 1;
  move(top_ + row, left_ + column);
}

std::optional<TerminalPlatform::Read> TerminalPlatform::ReadCurses() {
  timeout(0);
  wint_t ch = 0;
  const int rc = get_wch(&ch);
  if (rc == KEY_CODE_YES) {
    earlyErrors_ = 0;
    if (ch == KEY_RESIZE) return Read{ReadKind::kResize, {}};
    return Read{ReadKind::kInput, TerminalInput::Key(static_cast<int>(ch))};
  }
  if (rc == OK) {
    earlyErrors_ = 0;
    return Read{ReadKind::kInput, TerminalInput::Character(static_cast<char32_t>(ch))};
  }
  return std::nullopt;
}

TerminalPlatform::Read TerminalPlatform::ReadTerminal(int waitMs) {
  if (auto read = ReadCurses()) return *read;
  if (waitMs == 0) return {ReadKind::kTimeout, {}};
  // The signal handlers write to the wake pipe, so a signal ends this sleep at once, also one
  // that came just before it began: a wait with no limit never wakes by itself.
  pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {SignalWakeFd(), POLLIN, 0}};
  const nfds_t count = fds[1].fd >= 0 ? 2 : 1;
  if (poll(fds, count, waitMs) <= 0) return {ReadKind::kTimeout, {}};  // the limit, or EINTR
  if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) == 0) {
    return {ReadKind::kTimeout, {}};  // a signal: the wait looks at it
  }
  if (auto read = ReadCurses()) return *read;
  // The terminal said there was input, and curses found no key in it. The input has ended: the
  // terminal says so (a hang-up), or it keeps saying there is input that never makes a key (a
  // key sequence still arriving does so once or twice at most).
  if ((fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return {ReadKind::kEnd, {}};
  if (++earlyErrors_ >= kEndOfInputErrors) return {ReadKind::kEnd, {}};
  return {ReadKind::kTimeout, {}};
}

std::optional<KeyCode> TerminalPlatform::readKey(int64_t deadlineNs) {
  WaitPlanner wait(clock_, deadlineNs);
  std::vector<KeyCode> decoded;
  for (;;) {
    // Emptied before the flags are looked at: a signal after this wakes the next sleep.
    DrainSignalWake();
    ThrowIfExitSignalled();
    if (ResizeSignalled()) {
      TakeSize();
      Draw();
    }
    // Keys typed while the terminal was too small wait until the game can be seen again.
    if (!tooSmall_ && !pending_.empty()) {
      const KeyCode key = pending_.front();
      pending_.pop_front();
      return key;
    }
    int waitMs = 0;
    switch (decoder_.Wants()) {
      case KeyDecoder::Want::kImmediate:
        break;
      case KeyDecoder::Want::kShortWait:
        waitMs = escDelayMs_;
        break;
      case KeyDecoder::Want::kNone:
        // While the terminal is too small the clock stands still: only a key or a resize can end
        // this wait. The blink counts from the monotonic clock's zero.
        if (!wait.Begin(MonotonicNs())) return std::nullopt;
        if (SoftwareBlinking()) wait.WakeForBlink(0, kTextBlinkHalfNs);
        // The audio is let go a while after the last sound (the speaker says when); never while a
        // key sequence is arriving, whose wait an early wake-up would cut short.
        if (audio_) wait.WakeBy(audio_->RestDuringWait(wait.nowNs(), wait.wakeNs()));
        // From now: letting the audio go took a while.
        waitMs = wait.timeoutMs(MonotonicNs());
        break;
    }
    const Read read = ReadTerminal(waitMs);
    switch (read.kind) {
      case ReadKind::kResize:
        // A size of the game's own is taken at the top of the loop; one curses took itself is
        // laid out here.
        if (!ResizeSignalled()) {
          Layout();
          Draw();
        }
        break;
      case ReadKind::kEnd:
        // A closed window: as good as a hang-up.
        throw SignalExit{SIGHUP};
      case ReadKind::kTimeout:
      case ReadKind::kInput:
        decoded.clear();
        decoder_.Feed(read.kind == ReadKind::kInput ? read.input : TerminalInput::Nothing(),
                      decoded);
        pending_.insert(pending_.end(), decoded.begin(), decoded.end());
        if (SoftwareBlinking() && BlinkOffNow() != blinkOff_) Draw();
        break;
    }
  }
}

void TerminalPlatform::speaker(uint32_t freqHz, int64_t atNs) {
  if (audio_) audio_->Set(freqHz, clock_.MonotonicNsAt(atNs, MonotonicNs()));
}

bool TerminalPlatform::runProgram(const std::string& name) {
  const auto program = ChildProgram::Find(name);
  if (!program) return false;

  // The audio rests while the other program runs (it may run for long).
  if (audio_) audio_->LetGo();
  // Leave curses: the other program gets the terminal as the shell had it.
  def_prog_mode();
  endwin();
  std::fflush(stdout);
  const bool started = program->RunAndWait();

  // Come back and draw everything again: the other program left the screen as it liked, and the
  // terminal may have changed its size meanwhile.
  reset_prog_mode();
  cursorMode_ = -1;
  TakeSize();
  Draw();
  return started;
}

}  // namespace

std::unique_ptr<Platform> MakeTerminalPlatform(const TerminalOptions& options,
                                               std::unique_ptr<Speaker> speaker) {
  return std::make_unique<TerminalPlatform>(options, std::move(speaker));
}

}  // namespace korvalen::console
