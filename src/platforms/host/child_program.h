// SPDX-License-Identifier: GPL-3.0-or-later
// Another program the game starts and waits for (the manual's viewer), never through a shell.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace korvalen::console {

class ChildProgram {
 public:
  // Finds name as FindProgram does (beside the running executable, then in PATH's absolute
  // folders) and makes everything its start needs, so that only async-signal-safe calls come after
  // the fork. Nothing when it is not found or cannot be made ready: the platform has not yet given
  // up the screen then. args follow its name on its command line, each as it is (no shell). env
  // ("NAME=value") is set in its environment besides the game's own, in place of a variable of
  // the same name.
  static std::unique_ptr<ChildProgram> Find(const std::string& name,
                                            const std::vector<std::string>& args = {},
                                            const std::vector<std::string>& env = {});
  ~ChildProgram();
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  // Starts it and waits until it has ended; call it once, with the screen given up. Ctrl+\ is the
  // other program's while it runs, as with system(). SIGINT, SIGTERM and SIGHUP still reach the
  // game (its exit signals must be installed) and are handed on to the other program; once that
  // has ended the signal is pending (PendingExitSignal) and the game ends after it. The other
  // program gets the signals as the game was started with them. True when it started.
  bool RunAndWait();

 private:
  ChildProgram(std::string path, const std::string& name, const std::vector<std::string>& args,
               const std::vector<std::string>& env, int reportRead, int reportWrite);

  std::string path_;
  // Its name without the folder (argv[0]) and its arguments, and argv pointing at them: all made
  // before the fork.
  std::vector<std::vector<char>> words_;
  std::vector<char*> argv_;
  // Its environment likewise, where env adds to the game's; empty: the game's own.
  std::vector<std::vector<char>> envWords_;
  std::vector<char*> envp_;
  int reportRead_ = -1;  // the child writes why exec failed; closes unread on success
  int reportWrite_ = -1;
};

}  // namespace korvalen::console
