/*
 * Draws the closing text over whatever the screen holds and ends the program by throwing
 * console::ProgramExit, which RunKorvalen catches and turns into the exit status. LeaveGame paints
 * a plain background first and then takes the same path, so neither function returns to its
 * caller.
 */
#include "game/exit_screen.h"

#include <array>
#include <string_view>

#include "console/program_end.h"

namespace korvalen {

namespace {
struct MakerLine {
  int row;
  std::string_view text;
};

constexpr std::array<MakerLine, 8> kMakerLines = {{
    {11, "Korvalen, the sports-trivia quiz"},
    {12, "is free software, made for today's terminals"},
    {13, "after a 1990s text-mode quiz game."},
    {15, "Read the manual: F1 twice on any help page,"},
    {16, "or run korvadoc, or man korvalen."},
    {17, "Make your own questions with korvabank."},
    {18, "How to build, play and take part:"},
    {20, "see the README that comes with the game."},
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
  con.Present();
  throw console::ProgramExit{0};
}

void LeaveGame(Game& game, int lowerAttribute) {
  console::Console& con = game.console;
  con.ClearScreen();
  // 112 is 7 * 16 + 0, black on light grey. ShowExitScreen writes on the same background 7, and
  // its rows 9 to 20 all lie inside this area.
  con.FillRegion(1, 1, 20, 80, 112);
  con.FillRegion(21, 1, 25, 80, lowerAttribute);
  ShowExitScreen(game);
}

}  // namespace korvalen
