// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/core/exit_screen.h"

#include <array>
#include <cstdlib>
#include <string_view>

#include "console/cp437.h"
#include "console/program_end.h"

namespace korvalen {

namespace {
struct MakerLine {
  int row;
  std::string_view text;
};

// The maker's lines, each centred on its row; row 13 names the folder this game played in.
constexpr int kFolderRow = 13;
constexpr size_t kFolderWidth = 76;
constexpr std::array<MakerLine, 7> kMakerLines = {{
    {11, "Korvalen is free software: GNU GPL, version 3 or later."},
    {12, "Start it with korvalen.  This time it played in the folder"},
    {15, "The manual: F1 for help, then F1 again on the help page,"},
    {16, "or run korvadoc.  Make your own questions with korvabank."},
    {17, "How to report a fault or lend a hand: \"Reporting a fault and"},
    {18, "lending a hand\" in the README that comes with the game."},
    {20, "No ads, no accounts, no network: just the game."},
}};

// Up to 60 ticks (about 3.3 seconds); a key ends the wait within one tick and is used up.
constexpr int kCloseWaitTicks = 60;
}  // namespace

std::string ShownFolder(const std::filesystem::path& folder, std::string_view home, size_t width) {
  std::string text = folder.string();
  while (home.size() > 1 && home.back() == '/') home.remove_suffix(1);
  if (home.size() > 1 && text.starts_with(home) &&
      (text.size() == home.size() || text[home.size()] == '/')) {
    // Replaced in place: GCC 12 warns falsely (-Wrestrict) of a literal added to a substring.
    text.replace(0, home.size(), 1, '~');
  }
  std::string shown = console::Utf8ToCp437(text);
  if (shown.size() > width && width > 3) {
    // The end names the folder itself, the start where it lies: more of the end is kept.
    const size_t head = (width - 3) / 3;
    shown.replace(head, shown.size() - (width - 3), "...");
  }
  return shown;
}

void ShowExitScreen(Game& game) {
  console::Console& con = game.console;
  con.SetColor(1, 7);
  con.MoveCursor(9, 25);
  con.PrintText("Thanks for Playing Korvalen 95", true);
  for (const MakerLine& line : kMakerLines) {
    con.MoveCursor(line.row, console::CentredColumn(line.text));
    con.PrintText(line.text, true);
  }
  const char* home = std::getenv("HOME");
  const std::string folder =
      ShownFolder(game.WholeFolder(), home != nullptr ? home : "", kFolderWidth);
  con.MoveCursor(kFolderRow, console::CentredColumn(folder));
  con.PrintText(folder, true);
  for (int i = 0; i < kCloseWaitTicks; ++i) {
    con.PauseTicks(1);
    if (!con.PollKey().empty()) break;
  }
  con.SetColor(15, 0);
  con.ClearScreen();
  // The clear keeps row 25, which LeaveGame(0) left black on black: the screen we leave behind is
  // white on black all over.
  con.FillRegion(25, 1, 25, 80, con.CurrentAttribute());
  con.Present();
  throw console::ProgramExit{0};
}

void LeaveGame(Game& game, int lowerAttribute) {
  console::Console& con = game.console;
  con.ClearScreen();
  con.FillRegion(1, 1, 20, 80, 112);
  con.FillRegion(21, 1, 25, 80, lowerAttribute);
  ShowExitScreen(game);
}

}  // namespace korvalen
