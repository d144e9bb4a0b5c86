// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/help/trivhelp.h"

#include <array>
#include <string_view>

namespace korvalen {

namespace {
// Shows one of seven fixed pages over the current screen and takes it away again after a single
// key. ShowHelp copies the screen, picks a HelpPage by topic number, draws its box, title,
// PageLine texts and footer, waits, and then puts the copy back. The page table is constant, so a
// call leaves nothing behind but the console's colour and cursor.
struct PageLine {
  int row;
  std::string_view text;
};

struct HelpPage {
  std::string_view title;
  // Row of the lowest text line. The box is sized from this number, not from the entries, so it
  // must be kept equal to the greatest row in lines.
  int lastLine;
  // The seventh page uses all 18 entries; a longer page needs a larger array.
  std::array<PageLine, 18> lines;  // rows 2-23; unused entries have row 0
};

// clang-format off
constexpr std::array<HelpPage, 7> kPages = {{
    {"Sound help", 7, {{
        {3, "If you wish to turn the sound off, hit the N key."},
        {5, "To continue the sound prompts, hit the Y key."},
        {7, "(esc) to exit the program."}}}},
    {"Number of players help", 7, {{
        {3, "Up to 4 players can play the game, or just one person can challenge the"},
        {5, "high scores.  Hit the 1 through 4 key for the number of players you wish."},
        {7, "(esc) to exit the program."}}}},
    {"Player name help", 7, {{
        {3, "Enter the first name or initials of each player.  Names may be up to 8"},
        {5, "charcters long."},
        {7, "(esc) to exit the program."}}}},
    {"Spinner help", 8, {{
        {3, "Hit any key to start the spinner that will determine how many points"},
        {4, "your question will be worth.  After the spinner begins cycling through"},
        {5, "all the point values, you will be prompted to hit any key to slow and"},
        {6, "then stop the spinner.  The idea is to land on 1000 or 750 if you can."},
        {8, "F2 to turn the sound off, and (esc) to leave the program."}}}},
    {"Play again help", 5, {{
        {3, "If you wish to play another game, hit the Y key.  If you're finished for"},
        {5, "now hit the N key or (esc) to begin to exit."}}}},
    {"Exit to DOS help", 5, {{
        {3, "Hit the Y key if you are indeed ready to exit to DOS.  If you wish to"},
        {5, "play more, hit the N key."}}}},
    {"Starting the game", 21, {{
        {3, "The object of the game is to accumulate the most points in each 10 round"},
        {4, "game.  After telling the program whether you want the sound prompts on,"},
        {5, "enter the number of players for this game (1 to 4), and then enter the"},
        {6, "first name of each player."},
        {8, "After hitting any key to start the spinner, the question values will"},
        {9, "constantly cycle until you hit any other key and the spinner slows down"},
        {10, "and stops on your question value.  This is the number of points the"},
        {11, "current player will start with for this round."},
        {12, "The four available answers for the next question will appear in the middle"},
        {13, "of the screen for 3 seconds to give you a chance to familiarize yourself"},
        {14, "with the answers.  When the question appears, you will have 20 seconds"},
        {15, "to answer, and the bar on the left of the screen will count down.  You"},
        {16, "will lose 5 points off your starting point value for each second it takes"},
        {17, "to answer correctly.  You will not be penalized for a wrong answer."},
        {18, "If you do guess wrong, you may hit F5 to find out the correct answer,"},
        {19, "or hit any other key to remain in the dark until the question appears"},
        {20, "in the future."},
        {21, "From anywhere in the program, ESC exits and F1 brings up help."}}}},
}};
// clang-format on

constexpr std::string_view kFooter = "F1 for on-line Manual or any other key to return";
constexpr std::string_view kNoManual = " The manual program could not be started ";
// How long the page says that the manual could not be started: about two seconds.
constexpr int kNoManualTicks = 36;
}  // namespace

// The key that closes the page is not passed back, so Esc here closes only the page. Callers that
// go on printing must set their own colour again.
void ShowHelp(console::Console& con, HelpTopic topic) {
  // One copy of the whole screen serves every call; help pages are never nested.
  console::ScreenImage screenCopy;
  con.SaveRegion(1, 1, 25, 80, screenCopy);

  // The range is checked before the cast, as a negative topic would turn into a huge index. Topic
  // 7 gives index 6; 0 or 8 gives index 0.
  const HelpPage& page = kPages[static_cast<size_t>(topic >= 1 && topic <= 7 ? topic - 1 : 0)];
  con.SetColor(0, 7);
  // One blank row stays between the last text line and the bottom border: with lastLine 7 the
  // frame spans rows 1-9 and the fill rows 2-8. Attribute 112 is 7 * 16 + 0, the same black on
  // light grey as SetColor(0, 7).
  con.DrawFrame(1, 1, page.lastLine + 2, 80, 1, 112);
  con.FillRegion(2, 2, page.lastLine + 1, 79, 112);
  con.MoveCursor(1, console::CentredColumn(page.title));
  con.PrintText(page.title);
  for (const PageLine& line : page.lines) {
    // Skips the unused entries, which are zero-filled.
    if (line.row < 2) continue;
    con.MoveCursor(line.row, 3);
    con.PrintText(line.text);
  }
  // The footer is printed over the bottom border, so this must come after DrawFrame.
  con.MoveCursor(page.lastLine + 2, 15);
  con.PrintText(kFooter);

  if (con.WaitKey() == console::key::kF1) {
    if (!con.platform().runProgram(kManualProgram)) {
      const int row = page.lastLine + 2;
      con.WriteText(kNoManual, row, console::CentredColumn(kNoManual), 112);
      // Without this pause the restore below would wipe the message at once.
      con.PauseTicks(kNoManualTicks);
    }
  }
  con.RestoreRegion(1, 1, 25, 80, screenCopy);
  // The cursor stands after the footer text, as the page left it.
  con.MoveCursor(page.lastLine + 2, 15 + static_cast<int>(kFooter.size()));
}

}  // namespace korvalen
