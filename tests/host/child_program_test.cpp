// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/child_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platforms/host/exit_signals.h"

namespace korvalen::console {
namespace {

namespace fs = std::filesystem;

class ChildProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvalen-child-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
  }
  void TearDown() override { fs::remove_all(root); }
  // An executable file of that text; its path.
  std::string Program(const std::string& name, const std::string& text) const {
    const fs::path path = root / name;
    std::ofstream(path) << text;
    chmod(path.c_str(), 0755);
    return path.string();
  }
  fs::path root;
};

TEST_F(ChildProgramTest, OneThatIsNotThereIsNotFound) {
  EXPECT_EQ(ChildProgram::Find((root / "missing").string()), nullptr);
  EXPECT_EQ(ChildProgram::Find(""), nullptr);
}

TEST_F(ChildProgramTest, RunsWithoutAShellAndWaitsForItsEnd) {
  const fs::path marker = root / "ran";
  const auto program = ChildProgram::Find(
      Program("tool", "#!/bin/sh\nsleep 1\necho \"$0 $#\" > '" + marker.string() + "'\n"));
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->RunAndWait());
  std::string said;
  std::getline(std::ifstream(marker), said);
  // Ended before the wait did; started by its name alone, with no arguments.
  EXPECT_EQ(said, (root / "tool").string() + " 0");
}

TEST_F(ChildProgramTest, ItsArgumentsArriveEachAsItIs) {
  const fs::path marker = root / "args";
  const auto program = ChildProgram::Find(
      Program("tool", "#!/bin/sh\nprintf '%s|' \"$#\" \"$@\" > '" + marker.string() + "'\n"),
      {"--window", "two words", "$HOME;*"});
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->RunAndWait());
  std::string said;
  std::getline(std::ifstream(marker), said);
  // No shell read them on the way: blanks, $ and * stay in their own arguments.
  EXPECT_EQ(said, "3|--window|two words|$HOME;*|");
}

TEST_F(ChildProgramTest, ItsEnvironmentIsTheGamesWithWhatIsAdded) {
  const fs::path marker = root / "env";
  setenv("KORVALEN_CHILD_KEPT", "kept", 1);
  setenv("KORVALEN_CHILD_REPLACED", "old", 1);
  const auto program = ChildProgram::Find(
      Program("tool",
              "#!/bin/sh\nprintf '%s|' \"$KORVALEN_CHILD_KEPT\" \"$KORVALEN_CHILD_REPLACED\" "
              "\"$KORVALEN_CHILD_ADDED\" > '" +
                  marker.string() + "'\n"),
      {}, {"KORVALEN_CHILD_REPLACED=new", "KORVALEN_CHILD_ADDED=a=b c"});
  ASSERT_NE(program, nullptr);
  EXPECT_TRUE(program->RunAndWait());
  std::string said;
  std::getline(std::ifstream(marker), said);
  EXPECT_EQ(said, "kept|new|a=b c|");
  // The game's own environment stays as it was.
  EXPECT_STREQ(getenv("KORVALEN_CHILD_REPLACED"), "old");
  EXPECT_EQ(getenv("KORVALEN_CHILD_ADDED"), nullptr);
  unsetenv("KORVALEN_CHILD_KEPT");
  unsetenv("KORVALEN_CHILD_REPLACED");
}

TEST_F(ChildProgramTest, OneThatCannotStartSaysSo) {
  // Executable, but no program: exec fails, and no shell takes it up instead.
  const auto program = ChildProgram::Find(Program("notes", "just words\n"));
  ASSERT_NE(program, nullptr);
  EXPECT_FALSE(program->RunAndWait());
}

// An interrupt, terminate or hang-up for the game while another program runs ends that program
// too, and stays pending for the game. One the game was started with ignored (nohup) the other
// program keeps ignored.
TEST_F(ChildProgramTest, TheGamesExitSignalsGoOnToIt) {
  struct Case {
    int sig;
    bool ignoredAtStart;
  };
  for (const Case c :
       {Case{SIGTERM, false}, Case{SIGINT, false}, Case{SIGHUP, false}, Case{SIGHUP, true}}) {
    SCOPED_TRACE(strsignal(c.sig) + std::string(c.ignoredAtStart ? ", ignored at start" : ""));
    const fs::path marker = root / "survived";
    fs::remove(marker);
    if (c.ignoredAtStart) signal(c.sig, SIG_IGN);
    InstallExitSignalHandlers();
    ClearPendingExitSignal();
    // The signal goes to the game when ignored at start, so the program sends it itself then.
    const std::string target = c.ignoredAtStart ? "$$" : "$PPID";
    const auto program = ChildProgram::Find(
        Program("victim", "#!/bin/sh\nkill -" + std::to_string(c.sig) + " " + target +
                              "\nsleep 1\necho yes > '" + marker.string() + "'\n"));
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->RunAndWait());
    EXPECT_EQ(PendingExitSignal(), c.ignoredAtStart ? 0 : c.sig);
    // The wait ends once the program has: one that was not ended has written its marker then.
    EXPECT_EQ(fs::exists(marker), c.ignoredAtStart);
    RemoveExitSignalHandlers();
    ClearPendingExitSignal();
    signal(c.sig, SIG_DFL);
  }
}

// The game's thread holds the signals back except while it sleeps; one that another thread of the
// process takes (an audio thread that does not hold them back) must still wake that sleep, which
// has no time limit of its own.
TEST_F(ChildProgramTest, ASignalAnotherThreadTakesStillEndsTheWait) {
  InstallExitSignalHandlers();
  ClearPendingExitSignal();
  const fs::path started = root / "started";
  const fs::path survived = root / "survived";
  const auto program =
      ChildProgram::Find(Program("long", "#!/bin/sh\necho > '" + started.string() +
                                             "'\nsleep 5\necho > '" + survived.string() + "'\n"));
  ASSERT_NE(program, nullptr);
  std::thread other([&] {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!fs::exists(started) && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    raise(SIGTERM);  // to this thread, which takes it
  });
  EXPECT_TRUE(program->RunAndWait());
  other.join();
  EXPECT_EQ(PendingExitSignal(), SIGTERM);
  // The program was ended when the signal came, not waited for to the end of its sleep.
  EXPECT_FALSE(fs::exists(survived));
  RemoveExitSignalHandlers();
  ClearPendingExitSignal();
}

}  // namespace
}  // namespace korvalen::console
