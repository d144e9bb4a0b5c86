// SPDX-License-Identifier: GPL-3.0-or-later
// The ways the program ends from deep inside an operation. The entry point catches them, restores
// the terminal and exits with the status; tests catch them to see how a run ended.
#pragma once

#include <stdexcept>
#include <string>

namespace korvalen::console {

// A regular end (the exit screen, the command-line error): the program leaves with this status.
struct ProgramExit {
  int status = 0;
};

// An error the game does not handle itself: the fatal error report names the error and where it
// happened, then waits for a key with "Hit any key to return to system".
class FatalError : public std::runtime_error {
 public:
  FatalError(std::string error, std::string where)
      : std::runtime_error(error + " in " + where),
        error_(std::move(error)),
        where_(std::move(where)) {}
  const std::string& error() const { return error_; }
  const std::string& where() const { return where_; }

 private:
  std::string error_;
  std::string where_;
};

// A notice that ends the program before a game can be played (a missing or damaged data file). It
// is printed once the terminal is back to normal; the status is not 0.
class Notice : public std::runtime_error {
 public:
  explicit Notice(const std::string& text, int status = 1)
      : std::runtime_error(text), status_(status) {}
  int status() const { return status_; }

 private:
  int status_;
};

// A signal that ends the game (a hang-up, terminate, interrupt, Ctrl+\, a user signal, a timer...;
// or the end of input on the terminal, which counts as a hang-up) reached the game while it waited.
// The entry saves what must be saved, restores the terminal and exits with 128 + the signal.
struct SignalExit {
  int signal = 0;
};

}  // namespace korvalen::console
