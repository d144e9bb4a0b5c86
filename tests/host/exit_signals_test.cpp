// SPDX-License-Identifier: GPL-3.0-or-later
// The exit signals and the crash paths every real platform relies on. Whatever ends a process runs
// in a death test's child, so this test program keeps its own signals.
#include "platforms/host/exit_signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "files/files.h"
#include "platforms/host/restore_actions.h"

namespace korvalen::console {
namespace {

void Say(const char* text) {
  ssize_t ignored = write(STDERR_FILENO, text, std::strlen(text));
  (void)ignored;
}
void SayScreenBack() {
  Say("screen back\n");
}
void SayModesBack() {
  Say("modes back\n");
}
// An action that must not run: it would end the child with a status of its own.
void EndWithSeven() {
  _exit(7);
}
// No core file, and the signal's default action as what the game finds before it: a sanitizer
// puts handlers of its own on SIGSEGV, SIGBUS and SIGFPE, which would report and exit instead.
void NoCoreAndDefaultAction(int sig) {
  const rlimit none{0, 0};
  setrlimit(RLIMIT_CORE, &none);
  signal(sig, SIG_DFL);
}

TEST(CrashSignalsDeathTest, RestoreEveryActionThenEndByTheSignal) {
  for (const int sig : kCrashSignals) {
    EXPECT_EXIT(
        {
          NoCoreAndDefaultAction(sig);
          AddRestoreAction(SayScreenBack);
          AddRestoreAction(SayModesBack);
          InstallExitSignalHandlers();
          raise(sig);
          _exit(0);
        },
        ::testing::KilledBySignal(sig), "(screen back\nmodes back|modes back\nscreen back)")
        << strsignal(sig);
  }
}

TEST(CrashSignalsDeathTest, AnActionTakenAwayDoesNotRun) {
  EXPECT_EXIT(
      {
        NoCoreAndDefaultAction(SIGSEGV);
        AddRestoreAction(EndWithSeven);
        AddRestoreAction(SayScreenBack);
        RemoveRestoreAction(EndWithSeven);
        InstallExitSignalHandlers();
        raise(SIGSEGV);
        _exit(0);
      },
      ::testing::KilledBySignal(SIGSEGV), "screen back");
}

void PreviousHandler(int) {
  Say("previous handler\n");
  _exit(3);
}

TEST(CrashSignalsDeathTest, GoOnToTheHandlerThatWasThereBefore) {
  EXPECT_EXIT(
      {
        struct sigaction previous {};
        previous.sa_handler = PreviousHandler;
        sigemptyset(&previous.sa_mask);
        sigaction(SIGBUS, &previous, nullptr);
        AddRestoreAction(SayScreenBack);
        InstallExitSignalHandlers();
        raise(SIGBUS);
        _exit(0);
      },
      ::testing::ExitedWithCode(3), "screen back\nprevious handler");
}

void GiveBack(void*) {
  Say("given back at exit\n");
  _exit(5);
}

TEST(RestoreAtExitDeathTest, StdExitGivesTheOwnerBack) {
  int owner = 0;
  EXPECT_EXIT(
      {
        RestoreAtExit(GiveBack, &owner);
        std::exit(0);
      },
      ::testing::ExitedWithCode(5), "given back at exit");
  EXPECT_EXIT(
      {
        RestoreAtExit(GiveBack, &owner);
        CancelRestoreAtExit(&owner);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(ExitSignals, AreNotedForTheWaitTheFirstOneKept) {
  InstallExitSignalHandlers();
  ClearPendingExitSignal();
  EXPECT_EQ(PendingExitSignal(), 0);
  EXPECT_NO_THROW(ThrowIfExitSignalled());
  raise(SIGTERM);
  raise(SIGINT);
  EXPECT_EQ(PendingExitSignal(), SIGTERM);
  try {
    ThrowIfExitSignalled();
    ADD_FAILURE() << "no SignalExit";
  } catch (const SignalExit& e) {
    EXPECT_EQ(e.signal, SIGTERM);
  }
  ClearPendingExitSignal();
  raise(SIGHUP);
  EXPECT_EQ(PendingExitSignal(), SIGHUP);
  RemoveExitSignalHandlers();
  ClearPendingExitSignal();
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// Every signal that would end the program is noted for the wait, so the game ends cleanly as on
// Ctrl+C; none of them ends the process by itself.
TEST(ExitSignals, EveryOneThatWouldEndTheProgramIsNoted) {
  for (const int sig :
       {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
        SIGIO, SIGPWR, SIGSTKFLT, SIGRTMIN, SIGRTMIN + 5, SIGRTMAX}) {
    EXPECT_EXIT(
        {
          InstallExitSignalHandlers();
          ClearPendingExitSignal();
          raise(sig);
          _exit(PendingExitSignal() == sig ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "")
        << strsignal(sig);
  }
}

// A write to a closed pipe, or past the file size limit (ulimit -f), fails and is told instead of
// ending the program; the old file stays and no temporary file is left.
int WriteIntoClosedPipeAndPastTheLimit() {
  InstallExitSignalHandlers();
  int ends[2];
  if (pipe(ends) != 0) return 2;
  close(ends[0]);
  if (write(ends[1], "x", 1) != -1 || errno != EPIPE) return 3;
  char folder[] = "/tmp/korvalen-xfsz-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 4;
  const std::filesystem::path file = std::filesystem::path(folder) / "KORVALEN.WIN";
  const std::vector<uint8_t> old(10, 'o');
  if (!WriteFileAtomically(file, old).empty()) return 5;
  const rlimit small{100, 100};
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string why = WriteFileAtomically(file, std::vector<uint8_t>(1000, 'n'));
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(folder)) left.push_back(e.path());
  const bool kept = ReadFileBytes(file) == old;
  std::filesystem::remove_all(folder);
  Say((why + "\n").c_str());
  return why == std::strerror(EFBIG) && left.size() == 1 && kept ? 0 : 6;
}

TEST(IgnoredSignals, AWriteThatWouldRaiseOneFailsAndIsTold) {
  EXPECT_EXIT(_exit(WriteIntoClosedPipeAndPastTheLimit()), ::testing::ExitedWithCode(0),
              "File too large");
}

// The other program gets the ignored signals back as standard, and the game's own way again
// afterwards.
TEST(IgnoredSignals, AreGivenBackByRemove) {
  InstallExitSignalHandlers();
  struct sigaction now {};
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  RemoveExitSignalHandlers();
  ClearPendingExitSignal();
  sigaction(SIGPIPE, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGXFSZ, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// nohup: a hang-up the game was started without stays away, for the game and for what it starts.
TEST(ExitSignals, OneIgnoredAtTheStartStaysIgnored) {
  signal(SIGHUP, SIG_IGN);
  EXPECT_TRUE(ExitSignalIgnoredAtStart(SIGHUP));
  InstallExitSignalHandlers();
  ClearPendingExitSignal();
  EXPECT_TRUE(ExitSignalIgnoredAtStart(SIGHUP));
  EXPECT_FALSE(ExitSignalIgnoredAtStart(SIGTERM));
  raise(SIGHUP);
  EXPECT_EQ(PendingExitSignal(), 0);
  RemoveExitSignalHandlers();
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  signal(SIGHUP, SIG_DFL);
  EXPECT_FALSE(ExitSignalIgnoredAtStart(SIGHUP));
}

}  // namespace
}  // namespace korvalen::console
