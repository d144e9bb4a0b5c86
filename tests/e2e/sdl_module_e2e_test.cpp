// SPDX-License-Identifier: GPL-3.0-or-later
// The SDL module from outside: which libraries the running game has mapped (/proc/PID/maps) with
// the sound off and on, and a game whose module is missing, on the terminal and in a window.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::e2e {
namespace {

using namespace std::chrono_literals;

constexpr const char* kTitle = "Hit any key to start";
constexpr const char* kModule = "korvalen-sdl.so";
// What a game on the terminal with the sound off has no use for: SDL, the display servers' and the
// sound servers' libraries, and the module that brings them.
constexpr std::array<std::string_view, 8> kNotForTheTerminal = {
    "libSDL2", "libX11", "libxcb", "libwayland", "libpulse", "libasound", "libdecor", kModule};

// The shared objects a running process has mapped, one path each.
std::vector<std::string> Mapped(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::vector<std::string> out;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t path = line.find('/');
    if (path == std::string::npos || line.find(".so", path) == std::string::npos) continue;
    const std::string file = line.substr(path);
    if (out.empty() || out.back() != file) out.push_back(file);
  }
  return out;
}

std::vector<std::string> MappedOf(pid_t pid, std::string_view name) {
  std::vector<std::string> found;
  for (const std::string& file : Mapped(pid)) {
    if (file.find(name) != std::string::npos) found.push_back(file);
  }
  return found;
}

std::string Joined(const std::vector<std::string>& files) {
  std::string out;
  for (const std::string& f : files) out += "\n  " + f;
  return out;
}

TEST(SdlModule, AGameOnTheTerminalWithTheSoundOffMapsNoSdlNorDisplayNorSoundLibrary) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"NOSOUND"}));
  ASSERT_TRUE(term.WaitForScreenText(kTitle)) << term.Dump();
  // On into the game too: the players' prompt and a name typed.
  term.Send(" ");
  ASSERT_TRUE(term.WaitForScreenText("How many players (1-4)?")) << term.Dump();
  term.Send("1");
  ASSERT_TRUE(term.WaitForScreenText("Player #1")) << term.Dump();
  for (const std::string_view name : kNotForTheTerminal) {
    EXPECT_EQ(Joined(MappedOf(term.Pid(), name)), "") << name << " is mapped";
  }
  term.Signal(SIGTERM);
  EXPECT_TRUE(term.WaitExit());
}

TEST(SdlModule, WithTheSoundOnTheTitleLoadsItSoTheFirstSoundFindsItThere) {
  GameFolder folder;
  PtyTerminal term(Korvalen(folder, {"P:ANN"}));  // the harness's SDL_AUDIODRIVER=dummy
  ASSERT_TRUE(term.WaitForScreenText(kTitle)) << term.Dump();
  // Loaded while the title waits for a key, before any sound.
  const bool loaded = term.WaitFor([&] { return !MappedOf(term.Pid(), kModule).empty(); }, 5s);
  EXPECT_TRUE(loaded) << Joined(Mapped(term.Pid()));
  term.Signal(SIGTERM);
  EXPECT_TRUE(term.WaitExit());
}

// The same program without its module beside it, in a folder of its own.
struct Alone {
  GameFolder folder;
  ChildOptions options;
  explicit Alone(std::vector<std::string> args) {
    folder.SetSavedPosition(1);  // the order resumed: no new order is drawn first
    options = Korvalen(folder, std::move(args));
    options.program = folder.CopyProgram("korvalen").string();
  }
};

TEST(SdlModule, WithoutItAGameOnTheTerminalPlaysSilent) {
  Alone game({"P:ANN"});
  PtyTerminal term(game.options);
  ASSERT_TRUE(term.WaitForScreenText(kTitle)) << term.Dump();
  term.Send(" ");
  ASSERT_TRUE(term.WaitForScreenText("Do you want the sound on (Y/N)?")) << term.Dump();
  term.WaitFor([] { return false; }, 200ms);  // the prompt's beep, silent, is over
  term.Send("y");
  ASSERT_TRUE(term.WaitForScreenText("ANN, hit any key to start spinner.")) << term.Dump();
  EXPECT_EQ(Joined(MappedOf(term.Pid(), "libSDL2")), "");
  term.Signal(SIGTERM);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->Status(), 143);
}

TEST(SdlModule, WithoutItTheWindowIsANoticeThatNamesIt) {
  Alone game({"--window", "NOSOUND"});
  game.options.env = {{"DISPLAY", ":0"}};
  game.options.columns = 200;  // the notice on one line
  PtyTerminal term(game.options);
  const auto status = term.WaitExit();
  ASSERT_TRUE(status) << term.Dump();
  EXPECT_EQ(status->Status(), 1);
  EXPECT_TRUE(term.ScreenContains("Korvalen cannot open its window:")) << term.Dump();
  EXPECT_TRUE(term.ScreenContains(kModule)) << term.Dump();
}

}  // namespace
}  // namespace korvalen::e2e
