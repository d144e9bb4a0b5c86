// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/choice/platform_choice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace korvalen::console {
namespace {

TEST(PlatformChoice, OnlyTheFirstArgumentChoosesAndTheRestIsReadAsAlways) {
  struct Case {
    std::vector<std::string> args;
    std::optional<PlatformKind> asked;
    bool squarePixels;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{}, std::nullopt, false, {}},
      {{"--window"}, PlatformKind::kWindow, false, {}},
      {{"--window=square", "NOSOUND"}, PlatformKind::kWindow, true, {"NOSOUND"}},
      {{"--terminal", "P:ANN"}, PlatformKind::kTerminal, false, {"P:ANN"}},
      // Anywhere else it is no choice but a part of the command line, as any text is.
      {{"NOSOUND", "--window"}, std::nullopt, false, {"NOSOUND", "--window"}},
      {{"--WINDOW"}, std::nullopt, false, {"--WINDOW"}},
      {{"--window=round"}, std::nullopt, false, {"--window=round"}},
      {{"--window", "--help"}, PlatformKind::kWindow, false, {"--help"}},
  };
  for (const Case& c : cases) {
    const PlatformArgument read = ReadPlatformArgument(c.args, kGamePlatforms);
    const std::string named = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(read.asked, c.asked) << named;
    EXPECT_EQ(read.squarePixels, c.squarePixels) << named;
    EXPECT_EQ(read.rest, c.rest) << named;
  }
}

TEST(PlatformChoice, WithoutAChoiceTheTerminalUnlessThereIsNoneAndADisplayIs) {
  using enum PlatformKind;
  EXPECT_EQ(ChoosePlatform(std::nullopt, true, true), kTerminal);
  EXPECT_EQ(ChoosePlatform(std::nullopt, true, false), kTerminal);
  EXPECT_EQ(ChoosePlatform(std::nullopt, false, true), kWindow);
  // Neither: the terminal, which says why it cannot run.
  EXPECT_EQ(ChoosePlatform(std::nullopt, false, false), kTerminal);
  EXPECT_EQ(ChoosePlatform(kWindow, true, false), kWindow);
  EXPECT_EQ(ChoosePlatform(kTerminal, false, true), kTerminal);
  EXPECT_TRUE(DisplayNamed(":0", nullptr));
  EXPECT_TRUE(DisplayNamed(nullptr, "wayland-0"));
  EXPECT_TRUE(DisplayNamed("", "wayland-0"));
  EXPECT_FALSE(DisplayNamed("", ""));
  EXPECT_FALSE(DisplayNamed(nullptr, nullptr));
}

// The manual takes --window alone: --terminal is left to it (and it tells its usage), and without
// a choice it is shown in the terminal, whatever the terminal and the display.
TEST(PlatformChoice, TheManualTakesOnlyTheWindowAndIsElseInTheTerminal) {
  struct Case {
    std::vector<std::string> args;
    PlatformKind kind;
    bool squarePixels;
    std::vector<std::string> rest;
  };
  const Case cases[] = {
      {{}, PlatformKind::kTerminal, false, {}},
      {{"--window"}, PlatformKind::kWindow, false, {}},
      {{"--window=square", "MINE.TXT"}, PlatformKind::kWindow, true, {"MINE.TXT"}},
      {{"--terminal"}, PlatformKind::kTerminal, false, {"--terminal"}},
      {{"MINE.TXT", "--window"}, PlatformKind::kTerminal, false, {"MINE.TXT", "--window"}},
  };
  for (const Case& c : cases) {
    const PlatformChoice choice = ChoosePlatform(c.args, kManualPlatforms);
    const std::string named = c.args.empty() ? "(none)" : c.args.front();
    EXPECT_EQ(choice.kind, c.kind) << named;
    EXPECT_EQ(choice.squarePixels, c.squarePixels) << named;
    EXPECT_EQ(choice.rest, c.rest) << named;
  }
}

// What the game's first argument asks for is what it gets, and the rest is its command line.
TEST(PlatformChoice, TheGameGetsWhatItsFirstArgumentAsksFor) {
  const PlatformChoice window = ChoosePlatform({"--window=square", "NOSOUND"}, kGamePlatforms);
  EXPECT_EQ(window.kind, PlatformKind::kWindow);
  EXPECT_TRUE(window.squarePixels);
  EXPECT_EQ(window.rest, std::vector<std::string>{"NOSOUND"});
  const PlatformChoice terminal = ChoosePlatform({"--terminal", "P:ANN"}, kGamePlatforms);
  EXPECT_EQ(terminal.kind, PlatformKind::kTerminal);
  EXPECT_FALSE(terminal.squarePixels);
  EXPECT_EQ(terminal.rest, std::vector<std::string>{"P:ANN"});
}

}  // namespace
}  // namespace korvalen::console
