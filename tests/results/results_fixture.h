// SPDX-License-Identifier: GPL-3.0-or-later
// A game on the virtual platform with its own empty data folder, and small helpers to read the
// screen model and the files back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "console/console.h"
#include "game/core/game_state.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen {

// The virtual platform that also keeps every screen it was shown.
class RecordingPlatform : public console::VirtualPlatform {
 public:
  void show(const console::ScreenImage& cells, const console::CursorState& cursor) override {
    VirtualPlatform::show(cells, cursor);
    screens.push_back(cells);
  }
  std::vector<console::ScreenImage> screens;
};

inline std::string TextOf(const console::ScreenImage& image, int row, int column, int length) {
  std::string s;
  for (int i = 0; i < length; ++i) {
    s += static_cast<char>(
        image[static_cast<size_t>(console::CellIndex(row, column + i))].character);
  }
  return s;
}

class ResultsTest : public ::testing::Test {
 protected:
  ResultsTest() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "-" + info->name();
    for (char& c : name) {
      if (c == '/') c = '-';
    }
    folder = std::filesystem::temp_directory_path() /
             ("korvalen-results-" + name + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    game.folder = folder;
  }
  ~ResultsTest() override { std::filesystem::remove_all(folder); }

  void SetPlayers(std::initializer_list<std::pair<std::string, int16_t>> players) {
    size_t slot = 1;
    for (const auto& [name, score] : players) {
      game.state.playerNames[slot] = name;
      game.state.playerScores[slot] = score;
      ++slot;
    }
    game.state.playerCount = static_cast<int16_t>(players.size());
  }

  void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(folder / name, std::ios::binary) << bytes;
  }
  std::string ReadFile(const std::string& name) {
    std::ifstream in(folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The names in the data folder, in order, but for the lock file every save of the table leaves
  // (it stays on purpose).
  std::vector<std::string> FolderNames() {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) {
      const std::string name = e.path().filename().string();
      if (name != ".KORVALEN.WIN.lock") names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // The screen model (not only what was last shown).
  const console::ScreenCell& At(int row, int column) {
    return game.console.cells()[static_cast<size_t>(console::CellIndex(row, column))];
  }
  std::string Text(int row, int column, int length) {
    return TextOf(game.console.cells(), row, column, length);
  }

  std::filesystem::path folder;
  RecordingPlatform platform;
  console::Console console{platform};
  Game game{console};
};

}  // namespace korvalen
