// SPDX-License-Identifier: GPL-3.0-or-later
// The program's entry: the command line, the two pictures, the monochrome decision, the title
// screen and the game screen, then the hand-over to the game; and every way the program ends.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/platform.h"
#include "game/core/game_state.h"
#include "game/play/game_loop.h"

namespace korvalen {

inline constexpr const char* kGameImageFile = "KORVALEN.SCR";
inline constexpr const char* kTitleImageFile = "KORVALEN.OPN";

inline constexpr const char* kCommandLineError = "Incorrect command line paramenter.  Try again.";

// The longest name P: may preset: one more than a typed name may have.
constexpr int kMaxPresetName = 9;

// The exit statuses besides 0 (a regular end) and 128 + a signal.
constexpr int kStatusFailure = 1;  // a fatal error, or a notice (a missing or damaged data file)
constexpr int kStatusCommandLine = 2;  // the command-line error

// The command line as one text: the arguments joined with one blank, turned from UTF-8 into code
// page 437 (a character without a form there becomes "?"), leading blanks removed and a-z in
// capitals. Everything else, inner and trailing blanks included, stays as typed.
std::string CommandLineText(const std::vector<std::string>& args);

// What the option words of the command-line text ask for.
struct StartOptions {
  SoundMode soundMode = SoundMode::kOn;
  bool noColor = false;
  std::string presetName;  // empty: no name preset
  bool nameTooLong = false;
  std::string tooLongName;  // with nameTooLong: everything after P:, as the name was taken
};

// Why a name after P: was refused, for the line after the command-line error: the name as taken
// (UTF-8) and its length, against the limit.
std::string TooLongNameReason(const StartOptions& options);

// The scans in their order: NOSOUND, SOMESOUND (so both give clicks only), P: (the name runs to the
// end of the text) and NOCOLOR; each looks anywhere in the text, even inside other words.
StartOptions ScanOptions(std::string_view commandLineText);

// "--help" or "-h", "--version" or "-V" as the only argument: the text to print. Nothing otherwise:
// every other command line is read as the DOS game read it.
std::optional<std::string> InformationRequested(const std::vector<std::string>& args);

// Steps of the start-up up to the game screen, for a command line without the error: the options
// into the state, the two pictures (a missing one is a fatal error), the monochrome decision, the
// cleared screen, the saved question position, the title wait (F1 gives help page 7), the game
// screen with the sound label and the question order resumed or drawn anew.
void StartGame(Game& game, const StartOptions& options);

// The command-line error: light grey on black, the screen cleared, the message on row 1; then the
// program ends (throws console::ProgramExit with kStatusCommandLine).
[[noreturn]] void ShowCommandLineError(console::Console& console);

// The fatal error report: the error and where it happened, then "Hit any key to return to system"
// and a key. Returns at once when no key can come any more (the terminal has gone).
void ShowFatalError(console::Console& console, const std::string& error, const std::string& where);

// How a run ended, and what is to be told once the terminal is back to normal.
struct RunOutcome {
  int status = 0;
  std::string output;  // for standard output
  std::string errors;  // for standard error, line by line
};

using GameEntry = std::function<void(Game&)>;

// The platform the game is shown on, opened (or one open already): called once, when the command
// line asks for a game.
using PlatformOpener = std::function<console::Platform&()>;

// The whole program: the command line (help and the version are told without a platform), the
// platform opened, StartGame, then `play` (the sound prompt, the players and the games; it ends the
// program by throwing). Every way out of the game is caught here: a regular end, a notice, a fatal
// error (reported on the screen first), a signal; what opening the platform throws goes to the
// caller. On every way out but a regular end the question position is saved first once the
// question order is ready. Failed saves are added to the errors, whose control bytes (in a
// folder's name) are shown as \xNN.
RunOutcome RunKorvalen(const PlatformOpener& open, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const GameEntry& play = PlayGame);
// The same on a platform that is open already.
RunOutcome RunKorvalen(console::Platform& platform, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const GameEntry& play = PlayGame);

}  // namespace korvalen
