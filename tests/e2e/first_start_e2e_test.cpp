// SPDX-License-Identifier: GPL-3.0-or-later
// The first start in a new game folder, made as the launcher and scripts/play make one: the shipped
// bank copied in, then `korvabank fresh`. With the sound on, the title's key leads straight to the
// sound prompt: the folder brings an order of its own, so nothing is shuffled and nothing clicks.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>

#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

namespace fs = std::filesystem;

TEST(FirstStart, ANewFolderGoesFromTheTitleStraightToTheSoundPrompt) {
  GameFolder folder(GameFolder::Contents::kNothing);
  fs::copy_file(fs::path(KORVALEN_GAME_DIR) / "KORVALEN.ANS", folder / "KORVALEN.ANS");
  const ToolRun fresh = RunTool(KORVALEN_KORVABANK, {"fresh", "KORVALEN.ANS"}, folder.Path());
  ASSERT_EQ(fresh.status, 0) << fresh.output;
  const std::string order = folder.Read("KORVALEN.QUE");
  ASSERT_EQ(folder.SavedPosition(), 1);

  PtyTerminal term(Korvalen(folder));
  ASSERT_TRUE(ShowsScreen(term, ExpectedScreen(folder.Image("KORVALEN.OPN")))) << term.Dump();
  const size_t titleEnd = term.Output().size();
  const auto keyAt = Clock::now();
  term.Send(" ");
  bool shuffleShown = false;
  ASSERT_TRUE(term.WaitFor([&] {
    shuffleShown = shuffleShown || term.ScreenContains("Shuffling questions");
    // The game screen behind the prompt, the sound label as the start-up writes it.
    return term.Text(3, 20, 31) == "Do you want the sound on (Y/N)?" &&
           term.Text(25, 71, 9) == "Sound ON ";
  })) << term.Dump();
  const std::chrono::duration<double, std::milli> took = Clock::now() - keyAt;
  std::cout << "from the title's key to the sound prompt: " << took.count() << " ms\n";

  EXPECT_FALSE(shuffleShown) << term.Dump();
  EXPECT_EQ(term.Output().find("Shuffling questions", titleEnd), std::string::npos);
  // The order is the folder's own, walked from its start; nothing was rewritten.
  EXPECT_EQ(folder.Read("KORVALEN.QUE"), order);
  EXPECT_EQ(folder.SavedPosition(), 1);
}

TEST(FirstStart, TwoNewFoldersHoldDifferentOrders) {
  GameFolder first(GameFolder::Contents::kNothing);
  GameFolder second(GameFolder::Contents::kNothing);
  for (const GameFolder* folder : {&first, &second}) {
    fs::copy_file(fs::path(KORVALEN_GAME_DIR) / "KORVALEN.ANS", *folder / "KORVALEN.ANS");
    const ToolRun fresh = RunTool(KORVALEN_KORVABANK, {"fresh", "KORVALEN.ANS"}, folder->Path());
    ASSERT_EQ(fresh.status, 0) << fresh.output;
  }
  EXPECT_EQ(first.Read("KORVALEN.QUE").size(), second.Read("KORVALEN.QUE").size());
  EXPECT_NE(first.Read("KORVALEN.QUE"), second.Read("KORVALEN.QUE"));
}

}  // namespace
}  // namespace korvalen::e2e
