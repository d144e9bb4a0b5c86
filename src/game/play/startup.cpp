// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/play/startup.h"

#include <array>
#include <exception>
#include <new>

#include "console/console.h"
#include "console/cp437.h"
#include "console/printable_text.h"
#include "console/program_end.h"
#include "files/files.h"
#include "game/core/sound_cues.h"
#include "game/help/trivhelp.h"
#include "game/questions/bank_files.h"
#include "game/questions/question_bank.h"

#ifndef KORVALEN_VERSION
#define KORVALEN_VERSION "unknown"
#endif

namespace korvalen {

namespace {

constexpr HelpTopic kTitleHelp = 7;

// The display types of a monochrome screen: the monochrome adapter, Hercules, and EGA, VGA and MCGA
// driving a monochrome monitor.
constexpr std::array<int, 5> kMonochromeTypes = {1, 2, 4, 6, 8};

constexpr const char* kUsage =
    "Usage: korvalen [--window[=square] | --terminal]\n"
    "                [NOSOUND] [SOMESOUND] [NOCOLOR] [P:name]\n"
    "       korvalen -h | --help | -V | --version\n"
    "\n"
    "A text-mode sports-trivia quiz for one to four players who share a keyboard.\n"
    "\n"
    "  --window    play in a window of its own, drawn as a PC's screen (=square:\n"
    "              square pixels rather than the 4:3 shape); Alt+Enter or F11 for\n"
    "              full screen\n"
    "  --terminal  play in the terminal\n"
    "Without either: the terminal when started from one, else a window.\n"
    "\n"
    "Options are words found anywhere on the command line, in capitals or not:\n"
    "  NOSOUND     play in silence; the sound question is not asked\n"
    "  SOMESOUND   clicks and beeps only, no tunes (wins over NOSOUND)\n"
    "  NOCOLOR     show the game in black and white\n"
    "  P:name      one player with this name (up to 9 characters); the name runs\n"
    "              to the end of the line, so other options must come before it\n"
    "\n"
    "A terminal must have at least 80 columns and 25 rows.  The game plays in the\n"
    "folder it is started in when that holds a question file (KORVALEN.ANS), and\n"
    "anywhere else in your own game folder, ~/.local/share/korvalen (under\n"
    "$XDG_DATA_HOME when that is set), which the first start makes.  Your order,\n"
    "place and high scores stay there from one game to the next.\n"
    "\n"
    "Keys: F1 help, F2 sound on or off, Esc leaves.  More in korvalen(6).\n";

bool IsMonochromeType(int displayType) {
  for (int type : kMonochromeTypes) {
    if (type == displayType) return true;
  }
  return false;
}

void LoadImage(Game& game, const char* name, console::ScreenImage& image) {
  const auto path = console::FindDataFile(game.folder, name);
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    // Named as the player finds it, with the command that puts the game's pictures there.
    throw console::FatalError("File not found",
                              "LoadScreenImage (" + bank_files::ShownPath(game, path) + ").  " +
                                  bank_files::FreshCommand(game) + " puts the pictures in " +
                                  bank_files::FolderText(game) + ", with a new question order.");
  }
  console::LoadScreenImage(path.string(), image);
}

std::string Line(const std::string& text) {
  return text.empty() || text.back() == '\n' ? text : text + "\n";
}

}  // namespace

std::string CommandLineText(const std::vector<std::string>& args) {
  std::string joined;
  for (size_t i = 0; i < args.size(); ++i) {
    if (i > 0) joined += ' ';
    joined += args[i];
  }
  // Converted first, so that a name's length counts the characters the game shows.
  std::string text = console::Utf8ToCp437(joined, '?');
  const size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

StartOptions ScanOptions(std::string_view text) {
  StartOptions options;
  if (text.find("NOSOUND") != std::string_view::npos) options.soundMode = SoundMode::kOff;
  if (text.find("SOMESOUND") != std::string_view::npos) options.soundMode = SoundMode::kClicksOnly;
  if (const size_t at = text.find("P:"); at != std::string_view::npos) {
    const std::string_view name = text.substr(at + 2);
    if (name.size() > static_cast<size_t>(kMaxPresetName)) {
      options.nameTooLong = true;
      options.tooLongName = std::string(name);
    } else {
      options.presetName = std::string(name);
    }
  }
  options.noColor = text.find("NOCOLOR") != std::string_view::npos;
  return options;
}

std::string TooLongNameReason(const StartOptions& options) {
  return "the name after P: may have at most " + std::to_string(kMaxPresetName) +
         " characters, and everything after P: counts, later words included: \"" +
         console::Cp437ToUtf8(options.tooLongName) + "\" has " +
         std::to_string(options.tooLongName.size()) + ".";
}

std::optional<std::string> InformationRequested(const std::vector<std::string>& args) {
  if (args.size() != 1) return std::nullopt;
  if (args[0] == "--help" || args[0] == "-h") return std::string(kUsage);
  if (args[0] == "--version" || args[0] == "-V") {
    return std::string("korvalen " KORVALEN_VERSION "\n");
  }
  return std::nullopt;
}

void ShowCommandLineError(console::Console& con) {
  con.SetColor(7, 0);
  con.ClearScreen();
  con.MoveCursor(1, 1);
  con.PrintText(kCommandLineError, true);
  con.Present();
  throw console::ProgramExit{kStatusCommandLine};
}

void StartGame(Game& game, const StartOptions& options) {
  console::Console& con = game.console;
  game.state.soundMode = options.soundMode;
  game.state.playerNames[1] = options.presetName;

  LoadImage(game, kGameImageFile, game.gameImage);
  LoadImage(game, kTitleImageFile, game.titleImage);

  // NOCOLOR decides without asking the display.
  game.state.monoDisplay = options.noColor || IsMonochromeType(con.DetectDisplay());
  if (game.state.monoDisplay) {
    console::ToMonochrome(game.gameImage, console::kCellCount);
    console::ToMonochrome(game.titleImage, console::kCellCount);
  }

  con.ClearScreen();
  // Before the title: a missing state file ends the program before anything of the game shows.
  ReadSavedPosition(game);

  con.RestoreRegion(1, 1, console::kRows, console::kColumns, game.titleImage);
  // The title shows until a key that is not F1; the help page puts the title back when it closes.
  while (con.WaitKey() == console::key::kF1) ShowHelp(con, kTitleHelp);

  con.RestoreRegion(1, 1, console::kRows, console::kColumns, game.gameImage);
  WriteSoundLabel(game, true);
  PrepareQuestionOrder(game);
}

void ShowFatalError(console::Console& con, const std::string& error, const std::string& where) {
  con.SetColor(7, 0);
  con.ClearScreen();
  con.FillRegion(console::kRows, 1, console::kRows, console::kColumns, 7);
  const std::string report = console::Utf8ToCp437(error + " in " + where, '?');
  con.WriteText(report, 1, 1, 7);
  // The report may run over several rows; the prompt stands one row below its end.
  const int reportRows = static_cast<int>(report.size()) / console::kColumns + 1;
  const int promptRow = std::min(reportRows + 2, console::kRows - 1);
  con.WriteText("Hit any key to return to system", promptRow, 1, 7);
  con.MoveCursor(promptRow + 1, 1);
  // Shown before the wait, which may find that the terminal has gone.
  con.Present();
  try {
    con.WaitKey();
  } catch (const console::SignalExit&) {
    // No terminal to wait on any more: the report has been shown, the program ends.
  }
}

RunOutcome RunKorvalen(const PlatformOpener& open, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const GameEntry& play) {
  RunOutcome outcome;
  if (auto information = InformationRequested(args)) {
    outcome.output = *information;
    return outcome;
  }

  console::Console con(open());
  Game game(con, folder);
  // Named as it is now, so that the messages can name it when it has gone.
  game.startFolder = WholeFolderPath(folder);
  bool orderReady = false;

  auto reportFatal = [&](const std::string& error, const std::string& where) {
    outcome.status = kStatusFailure;
    outcome.errors += "korvalen: " + error + " in " + where + "\n";
    try {
      ShowFatalError(con, error, where);
    } catch (const std::exception& e) {
      outcome.errors += Line(std::string("korvalen: ") + e.what());
    }
  };

  // Every end that is not the game's own (a signal, a notice, an error) saves the position reached
  // once the order is ready, so that the next run does not ask the same questions again.
  auto savePosition = [&] {
    if (!orderReady) return;
    try {
      SaveQuestionPosition(game);
    } catch (const std::exception& e) {
      game.saveFailures.push_back(e.what());
    }
  };

  try {
    const StartOptions options = ScanOptions(CommandLineText(args));
    if (options.nameTooLong) {
      outcome.errors =
          std::string(kCommandLineError) + "\n" + Line("korvalen: " + TooLongNameReason(options));
      ShowCommandLineError(con);
    }
    StartGame(game, options);
    orderReady = true;
    play(game);
    // The game ends only by throwing; coming back is a regular end all the same.
  } catch (const console::ProgramExit& exit) {
    outcome.status = exit.status;
  } catch (const console::Notice& notice) {
    outcome.status = notice.status() != 0 ? notice.status() : kStatusFailure;
    outcome.errors += Line(std::string("korvalen: ") + notice.what());
    // A question file cut short in the middle of a game: the questions asked stay asked.
    savePosition();
  } catch (const console::SignalExit& signal) {
    outcome.status = 128 + signal.signal;
    savePosition();
  } catch (const console::FatalError& fatal) {
    savePosition();
    reportFatal(fatal.error(), fatal.where());
  } catch (const std::bad_alloc&) {
    savePosition();
    // Named as the player would understand it, not by the library's name for it.
    reportFatal("Out of memory", "Korvalen");
  } catch (const std::exception& e) {
    savePosition();
    reportFatal(e.what(), "Korvalen");
  }
  for (const std::string& failure : game.saveFailures) outcome.errors += Line(failure);
  // A folder's name may hold escape sequences: the messages show them instead of sending them.
  outcome.errors = console::PrintableLines(outcome.errors);
  return outcome;
}

RunOutcome RunKorvalen(console::Platform& platform, const std::vector<std::string>& args,
                       const std::filesystem::path& folder, const GameEntry& play) {
  return RunKorvalen([&platform]() -> console::Platform& { return platform; }, args, folder, play);
}

}  // namespace korvalen
