// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/child_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "files/executable_dir.h"
#include "platforms/host/exit_signals.h"
#include "platforms/host/program_path.h"
#include "platforms/host/signal_wake.h"

namespace korvalen::console {

namespace {
// Only wakes the wait for another program.
void OnChildEnded(int) {}
}  // namespace

std::unique_ptr<ChildProgram> ChildProgram::Find(const std::string& name,
                                                 const std::vector<std::string>& args,
                                                 const std::vector<std::string>& env) {
  auto path = FindProgram(name, ExecutableDir(), std::getenv("PATH"));
  if (!path) return nullptr;
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) return nullptr;
  return std::unique_ptr<ChildProgram>(
      new ChildProgram(std::move(*path), name, args, env, report[0], report[1]));
}

ChildProgram::ChildProgram(std::string path, const std::string& name,
                           const std::vector<std::string>& args,
                           const std::vector<std::string>& env, int reportRead, int reportWrite)
    : path_(std::move(path)), reportRead_(reportRead), reportWrite_(reportWrite) {
  std::vector<std::string> words{
      name.substr(name.rfind('/') == std::string::npos ? 0 : name.rfind('/') + 1)};
  words.insert(words.end(), args.begin(), args.end());
  for (const std::string& word : words) {
    words_.emplace_back(word.begin(), word.end());
    words_.back().push_back('\0');
  }
  for (auto& word : words_) argv_.push_back(word.data());
  argv_.push_back(nullptr);
  if (env.empty()) return;
  auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  auto keep = [&](std::string_view entry) {
    envWords_.emplace_back(entry.begin(), entry.end());
    envWords_.back().push_back('\0');
  };
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view own(*entry);
    const bool replaced = std::any_of(env.begin(), env.end(), [&](const std::string& added) {
      return nameOf(added) == nameOf(own);
    });
    if (!replaced) keep(own);
  }
  for (const std::string& added : env) keep(added);
  for (auto& word : envWords_) envp_.push_back(word.data());
  envp_.push_back(nullptr);
}

ChildProgram::~ChildProgram() {
  if (reportRead_ >= 0) close(reportRead_);
  if (reportWrite_ >= 0) close(reportWrite_);
}

bool ChildProgram::RunAndWait() {
  // As system() does: Ctrl+\ is the other program's while it runs. An interrupt, a terminate or a
  // hang-up still reaches the game: Ctrl+C in the manual ends the game too, as everywhere else.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldQuit {};
  sigaction(SIGQUIT, &ignore, &oldQuit);
  // Ctrl+Z stops the game with the other program, as a plain stop: curses' own handler would draw
  // the game over the other program when both go on, and take the other program's terminal modes
  // for the shell's.
  struct sigaction standardStop {};
  standardStop.sa_handler = SIG_DFL;
  sigemptyset(&standardStop.sa_mask);
  struct sigaction oldStop {};
  sigaction(SIGTSTP, &standardStop, &oldStop);
  // The exit signals and the end of the child are held back except while the game waits, so none
  // can come between a look at them and the wait, which would then miss it.
  sigset_t held;
  sigemptyset(&held);
  for (int sig : kExitSignals) sigaddset(&held, sig);
  sigaddset(&held, SIGCHLD);
  sigset_t gameMask;
  sigprocmask(SIG_BLOCK, &held, &gameMask);
  sigset_t waitMask = gameMask;
  for (int sig : kExitSignals) sigdelset(&waitMask, sig);
  sigdelset(&waitMask, SIGCHLD);
  struct sigaction onChild {};
  onChild.sa_handler = OnChildEnded;
  sigemptyset(&onChild.sa_mask);
  onChild.sa_flags = SA_NOCLDSTOP;
  struct sigaction oldChild {};
  sigaction(SIGCHLD, &onChild, &oldChild);
  // The other program gets the signals as the game got them: one the game was started with
  // ignored (nohup) stays ignored, the others have their standard meaning.
  bool ignoredAtStart[std::size(kExitSignals)];
  for (size_t i = 0; i < std::size(kExitSignals); ++i)
    ignoredAtStart[i] = ExitSignalIgnoredAtStart(kExitSignals[i]);

  const pid_t child = fork();
  if (child == 0) {
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    for (size_t i = 0; i < std::size(kExitSignals); ++i)
      sigaction(kExitSignals[i], ignoredAtStart[i] ? &ignore : &standard, nullptr);
    for (int sig : kCrashSignals) sigaction(sig, &standard, nullptr);
    for (int sig : kIgnoredSignals) sigaction(sig, &standard, nullptr);
    sigaction(SIGCHLD, &standard, nullptr);
    sigaction(SIGTSTP, &standard, nullptr);
    sigaction(SIGWINCH, &standard, nullptr);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    close(reportRead_);
    execve(path_.c_str(), argv_.data(), envp_.empty() ? environ : envp_.data());
    // Tell the parent why it did not start.
    const int error = errno;
    ssize_t ignored = write(reportWrite_, &error, sizeof error);
    (void)ignored;
    _exit(127);
  }
  close(reportWrite_);
  reportWrite_ = -1;
  bool started = false;
  if (child > 0) {
    int error = 0;
    ssize_t n;
    do {
      n = read(reportRead_, &error, sizeof error);
    } while (n < 0 && errno == EINTR);
    started = n == 0;  // the pipe closed on a successful exec
    bool forwarded = false;
    for (;;) {
      // Emptied before the look at the signals: one that comes after it wakes the wait below.
      DrainSignalWake();
      // A signal for the game ends the other program too; the game ends after it.
      if (const int sig = PendingExitSignal(); sig != 0 && !forwarded) {
        kill(child, sig);
        forwarded = true;
      }
      int status = 0;
      const pid_t r = waitpid(child, &status, WNOHANG);
      if (r == child || (r < 0 && errno != EINTR)) break;
      // Woken by the child's end or a signal: one that another thread of the process took still
      // writes to the wake pipe.
      pollfd wake{SignalWakeFd(), POLLIN, 0};
      ppoll(&wake, wake.fd >= 0 ? 1 : 0, nullptr, &waitMask);
    }
  }
  close(reportRead_);
  reportRead_ = -1;
  sigaction(SIGCHLD, &oldChild, nullptr);
  sigprocmask(SIG_SETMASK, &gameMask, nullptr);
  sigaction(SIGTSTP, &oldStop, nullptr);
  sigaction(SIGQUIT, &oldQuit, nullptr);
  return started;
}

}  // namespace korvalen::console
