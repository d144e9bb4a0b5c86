// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/core/exit_screen.h"

#include <array>
#include <string_view>

#include "console/program_end.h"

namespace korvalen {

namespace {
struct MakerLine {
  int row;
  std::string_view text;
};

// The maker's lines, each centred on its row.
constexpr std::array<MakerLine, 8> kMakerLines = {{
    {11, "Korvalen is free software: GNU GPL, version 3 or later."},
    {12, "Start it with korvalen.  It plays in ~/.local/share/korvalen,"},
    {13, "or in the folder you start it in when that holds a question file."},
    {15, "The manual: F1 for help, then F1 again on the help page,"},
    {16, "or run korvadoc.  Make your own questions with korvabank."},
    {17, "How to report a fault or lend a hand: \"Reporting a fault and"},
    {18, "lending a hand\" in the README that comes with the game."},
    {20, "No ads, no accounts, no network: just the game."},
}};

// Up to 60 ticks (about 3.3 seconds); a key ends the wait within one tick and is used up.
constexpr int kCloseWaitTicks = 60;
}  // namespace

void ShowExitScreen(Game& game) {
  console::Console& con = game.console;
  con.SetColor(1, 7);
  con.MoveCursor(9, 25);
  con.PrintText("Thanks for Playing Korvalen 95", true);
  for (const MakerLine& line : kMakerLines) {
    con.MoveCursor(line.row, console::CentredColumn(line.text));
    con.PrintText(line.text, true);
  }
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
