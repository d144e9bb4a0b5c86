// SPDX-License-Identifier: GPL-3.0-or-later
#include "pty_harness.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "console/cp437.h"

// Runs a program on a pseudo-terminal and feeds what it writes to a libvterm screen, so that tests
// can read cells, text and terminal modes. The constructor forks the child and sets up the
// emulator; from then on output reaches the screen through Pump, which the waiting methods call,
// as does Send while the terminal takes no more input. The methods that read the screen show it as
// last pumped, so a test waits first and reads afterwards. Rows and columns count from 1.
extern char** environ;

namespace korvalen::e2e {

int OnTermProp(int prop, void* value, void* user) {
  auto* self = static_cast<PtyTerminal*>(user);
  const auto* v = static_cast<VTermValue*>(value);
  if (prop == VTERM_PROP_ALTSCREEN) self->altScreen_ = v->boolean != 0;
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = v->boolean != 0;
  return 1;
}

namespace {
int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  return OnTermProp(static_cast<int>(prop), value, user);
}

// Filled by position: settermprop is the fourth member. libvterm keeps the pointer and not a copy,
// so the table has to outlive every terminal.
const VTermScreenCallbacks kCallbacks = {
    nullptr, nullptr, nullptr, &SetTermProp, nullptr, nullptr, nullptr, nullptr,
};

// Later steps win: the inherited variables without the removed ones, then the fixed three, then
// options.env, then options.unset. A name in both env and unset therefore ends up absent.
std::vector<std::string> ChildEnvironment(const ChildOptions& options) {
  std::vector<std::string> env;
  const std::vector<std::string> removed = {"LINES",  "COLUMNS",        "ESCDELAY", "NO_COLOR",
                                            "LC_ALL", "TMUX",           "STY",      "TERM",
                                            "LANG",   "SDL_AUDIODRIVER"};
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    if (std::find(removed.begin(), removed.end(), name) == removed.end()) env.push_back(entry);
  }
  env.push_back("TERM=" + options.term);
  env.push_back("LANG=C.UTF-8");
  env.push_back("SDL_AUDIODRIVER=dummy");
  // The "=" is part of the comparison, so dropping LANG takes out "LANG=C.UTF-8" but leaves
  // "LANGUAGE=en" alone.
  auto drop = [&](const std::string& name) {
    std::erase_if(
        env, [&](const std::string& e) { return e.compare(0, name.size() + 1, name + "=") == 0; });
  };
  for (const auto& [name, value] : options.env) {
    drop(name);
    env.push_back(name + "=" + value);
  }
  for (const auto& name : options.unset) drop(name);
  return env;
}
}  // namespace

std::string Cp437(std::string_view utf8) {
  return console::Utf8ToCp437(utf8, '?');
}

PtyTerminal::PtyTerminal(const ChildOptions& options)
    : rows_(options.rows), columns_(options.columns) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = {options.program};
  args.insert(args.end(), options.args.begin(), options.args.end());
  // These pointers lead into the strings of args, which must not change or go away before execve.
  // The null pointer marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = ChildEnvironment(options);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The size told to the program may differ from the emulator's: a reported value of 0 or less
  // means rows_ or columns_, anything greater is passed on while the screen keeps its own size.
  winsize size{};
  size.ws_row =
      static_cast<unsigned short>(options.reportedRows > 0 ? options.reportedRows : rows_);
  size.ws_col =
      static_cast<unsigned short>(options.reportedColumns > 0 ? options.reportedColumns : columns_);
  if (options.modes) {
    initialModes_ = *options.modes;
  } else {
    // The modes a new pseudo-terminal starts with, given to this one explicitly so that the test
    // knows them exactly.
    int probeMaster = -1;
    int probeSlave = -1;
    if (openpty(&probeMaster, &probeSlave, nullptr, nullptr, nullptr) != 0)
      throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    tcgetattr(probeSlave, &initialModes_);
    close(probeSlave);
    close(probeMaster);
  }
  // forkpty makes the child a session leader with this as its controlling terminal, so pid_ is its
  // process group too and kill(-pid_) reaches the whole group.
  pid_ = forkpty(&master_, nullptr, &initialModes_, &size);
  if (pid_ < 0) throw std::runtime_error(std::string("forkpty: ") + std::strerror(errno));
  if (pid_ == 0) {
    // _exit leaves the parent's copied stdio buffers and exit handlers alone. Status 126 means the
    // folder could not be entered, 127 that the program could not be started.
    if (!options.workingDir.empty() && chdir(options.workingDir.c_str()) != 0) _exit(126);
    // An ignored signal stays ignored across execve, so the program starts out with it that way.
    for (int sig : options.ignoredSignals) signal(sig, SIG_IGN);
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  // Without O_NONBLOCK the read loop in Pump would hang once the output is drained, instead of
  // ending on EAGAIN.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  fcntl(master_, F_SETFD, FD_CLOEXEC);

  vt_ = vterm_new(rows_, columns_);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_set_callbacks(screen_, &kCallbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exit_) {
    kill(pid_, SIGKILL);
    Reap(0);
  }
  if (master_ >= 0) close(master_);
  if (vt_ != nullptr) vterm_free(vt_);
}

// Stores the exit status once; after that the pid may belong to another process, so exit_ guards
// every later wait and kill. With WNOHANG a child that still runs makes waitpid return 0, and
// nothing is stored.
void PtyTerminal::Reap(int flags) {
  if (exit_ || pid_ <= 0) return;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, flags);
  } while (r < 0 && errno == EINTR);
  if (r != pid_) return;
  ExitStatus s;
  s.exited = WIFEXITED(status);
  s.code = s.exited ? WEXITSTATUS(status) : 0;
  s.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  exit_ = s;
}

bool PtyTerminal::Running() {
  Reap(WNOHANG);
  return !exit_;
}

// Waits up to waitMs for the first output, then reads all there is without waiting again. A hangup
// also wakes poll, and the read that follows sets outputEnded_.
void PtyTerminal::Pump(int waitMs) {
  if (master_ < 0 || outputEnded_) return;
  pollfd p{master_, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return;
  char buffer[8192];
  for (;;) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n > 0) {
      output_.append(buffer, static_cast<size_t>(n));
      vterm_input_write(vt_, buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: all read for now. EIO or 0: the program and its children closed the terminal.
    if (n == 0 || (n < 0 && errno != EAGAIN)) outputEnded_ = true;
    break;
  }
  // Answers to the program's queries (cursor position and the like) go back to it.
  char answer[256];
  size_t m;
  while ((m = vterm_output_read(vt_, answer, sizeof answer)) > 0) {
    ssize_t ignored = write(master_, answer, m);
    (void)ignored;
  }
}

bool PtyTerminal::WaitFor(const std::function<bool()>& ready, Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  Pump(0);
  while (!ready()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Pump returns at once from here on, so the sleep of up to 20 ms keeps the loop from spinning.
    // Once the program has ended, ready gets one last look.
    if (outputEnded_) {
      // Nothing more can come from the terminal; the program may still end.
      if (!Running()) return ready();
      Pump(0);
      poll(nullptr, 0, static_cast<int>(std::min<int64_t>(left, 20)));
      continue;
    }
    Pump(static_cast<int>(std::min<int64_t>(left, 200)));
  }
  return true;
}

bool PtyTerminal::WaitForText(int row, int column, std::string_view cp437,
                              Clock::duration timeout) {
  const auto length = static_cast<int>(cp437.size());
  return WaitFor([&] { return Text(row, column, length) == cp437; }, timeout);
}

bool PtyTerminal::WaitForScreenText(std::string_view cp437, Clock::duration timeout) {
  return WaitFor([&] { return ScreenContains(cp437); }, timeout);
}

std::optional<ExitStatus> PtyTerminal::WaitExit(Clock::duration timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    Pump(0);  // a program blocked on a full terminal could never end
    if (!Running()) {
      // Picks up what the program wrote between the last Pump and its end.
      Pump(0);
      return exit_;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    // The end of a child is not something poll can wait for on a pty: look again soon.
    if (outputEnded_) {
      poll(nullptr, 0, static_cast<int>(std::min<int64_t>(left, 10)));
    } else {
      Pump(static_cast<int>(std::min<int64_t>(left, 10)));
    }
  }
}

Cell PtyTerminal::At(int row, int column) const {
  Cell out;
  if (row < 1 || row > rows_ || column < 1 || column > columns_) return out;
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  const char32_t c = cell.chars[0];
  out.glyph = c == 0 ? U' ' : c;
  // libvterm gives 0 for a cell never written, which counts as a space. A glyph that code page 437
  // lacks gets character 0, while glyph keeps the real one.
  if (c == 0 || c == U' ') {
    out.character = ' ';
  } else {
    const auto byte = console::UnicodeToCp437(c);
    out.character = byte ? *byte : 0;
  }
  auto colour = [](const VTermColor& col, bool isDefault) {
    // Tested first because a default colour carries a colour value as well.
    if (isDefault) return kDefaultColour;
    if (VTERM_COLOR_IS_INDEXED(&col)) return static_cast<int>(col.indexed.idx);
    return kRgbColour;
  };
  out.fg = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  out.bg = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  out.bold = cell.attrs.bold != 0;
  out.blink = cell.attrs.blink != 0;
  out.reverse = cell.attrs.reverse != 0;
  out.underline = cell.attrs.underline != 0;
  return out;
}

std::string PtyTerminal::Text(int row, int column, int length) const {
  std::string text;
  // Cut off at the right edge: with 80 columns, Text(1, 78, 10) gives 3 characters, so WaitForText
  // can never match a text that runs past it.
  for (int i = 0; i < length && column + i <= columns_; ++i) {
    text += static_cast<char>(At(row, column + i).character);
  }
  return text;
}

bool PtyTerminal::ScreenContains(std::string_view cp437) const {
  for (int row = 1; row <= rows_; ++row) {
    // Each row is searched alone, so a text that wraps onto the next row is not found.
    if (RowText(row).find(cp437) != std::string::npos) return true;
  }
  return false;
}

std::string PtyTerminal::Dump() const {
  std::string out = "screen " + std::to_string(rows_) + "x" + std::to_string(columns_) + ":\n";
  for (int row = 1; row <= rows_; ++row) {
    std::string line;
    for (int column = 1; column <= columns_; ++column)
      console::AppendUtf8(line, At(row, column).glyph);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::pair<int, int> PtyTerminal::Cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.row + 1, pos.col + 1};
}

void PtyTerminal::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(master_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<size_t>(n));
    } else if (n < 0 && errno != EINTR && errno != EAGAIN) {
      return;
    } else {
      Pump(10);  // the program is busy: let it write so that it can read
    }
  }
}

void PtyTerminal::Resize(int rows, int columns) {
  // The emulator changes before the kernel is told, so the redraw that follows already meets the
  // new size.
  rows_ = rows;
  columns_ = columns;
  vterm_set_size(vt_, rows, columns);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  // The kernel tells the program with SIGWINCH.
  ioctl(master_, TIOCSWINSZ, &size);
}

// Tells only the kernel; the emulator, rows_ and columns_ stay as they are.
void PtyTerminal::ReportSize(int rows, int columns) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  ioctl(master_, TIOCSWINSZ, &size);
}

void PtyTerminal::Signal(int sig) {
  if (pid_ > 0 && !exit_) kill(pid_, sig);
}

void PtyTerminal::CloseTerminal() {
  if (master_ >= 0) close(master_);
  // With -1 Pump, Modes and the destructor leave the closed descriptor alone; WaitExit still
  // works, as the child can be reaped without it.
  master_ = -1;
  outputEnded_ = true;
}

termios PtyTerminal::Modes() const {
  termios modes{};
  // On the master, the terminal's modes are the slave side's.
  if (master_ >= 0) tcgetattr(master_, &modes);
  return modes;
}

}  // namespace korvalen::e2e
