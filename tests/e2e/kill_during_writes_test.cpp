// SPDX-License-Identifier: GPL-3.0-or-later
// The real game killed with SIGKILL at random moments of its start, where it draws a new question
// order and writes the order and state files, many times over: the order file is always a whole
// order (the old one or the new one), the state file changes only in its first two bytes, and the
// game starts on what is left.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "console/files.h"
#include "pty_harness.h"

#ifdef KORVALEN_BINARY

namespace korvalen::e2e {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const fs::path& path) {
  return console::ReadFileBytes(path).value_or(Bytes{});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// A whole order of `count` records: each number from 1 to count once.
bool WholeOrder(const Bytes& bytes, size_t count) {
  if (bytes.size() != count * 4) return false;
  std::set<float> values;
  for (size_t i = 0; i < bytes.size(); i += 4) {
    values.insert(std::bit_cast<float>(console::ReadLe32(bytes.data() + i)));
  }
  return values.size() == count && *values.begin() == 1.0f &&
         *values.rbegin() == static_cast<float>(count);
}

TEST(KillDuringWrites, TheOrderAndStateFilesAreLeftWholeAndTheGameStartsOnThem) {
  char pattern[] = "/tmp/korvalen-kill-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  for (const char* name : {"KORVALEN.ANS", "KORVALEN.QUE", "KORVALEN.SCR", "KORVALEN.OPN"}) {
    fs::copy_file(fs::path(KORVALEN_GAME_DIR) / name, dir / name);
  }
  const size_t count = ReadAll(dir / "KORVALEN.QUE").size() / 4;
  ASSERT_GE(count, 40u);
  // A saved position past the end of the order, so every start draws and writes a new one; the
  // bytes after it belong to no one here and must never change.
  const Bytes rest = {'k', 'e', 'e', 'p', 0, 0xFF, '\r', '\n'};
  Bytes state = {0xFF, 0x7F};
  state.insert(state.end(), rest.begin(), rest.end());

  // How long this build takes from the key at the title to the first prompt, the order drawn and
  // both files written on the way, near its end: the kills fall anywhere in that stretch and a
  // little after it.
  WriteAll(dir / "KORVALEN.CFG", state);
  int stretchMicros = 0;
  {
    PtyTerminal term({.program = KORVALEN_BINARY, .args = {"NOSOUND"}, .workingDir = dir.string()});
    ASSERT_TRUE(term.WaitForScreenText("T H E   S P O R T S")) << term.Dump();
    const auto start = Clock::now();
    term.Send(" ");
    ASSERT_TRUE(term.WaitForScreenText("How many players (1-4)?")) << term.Dump();
    stretchMicros = static_cast<int>(
        std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count());
    term.Signal(SIGKILL);
    ASSERT_TRUE(term.WaitExit().has_value());
  }

  std::mt19937 random(1995);
  int newOrders = 0;
  Bytes before = ReadAll(dir / "KORVALEN.QUE");
  for (int kill = 0; kill < 25; ++kill) {
    WriteAll(dir / "KORVALEN.CFG", state);
    PtyTerminal term({.program = KORVALEN_BINARY, .args = {"NOSOUND"}, .workingDir = dir.string()});
    ASSERT_TRUE(term.WaitForScreenText("T H E   S P O R T S")) << term.Dump();
    term.Send(" ");  // past the title: the order is drawn and written now
    std::this_thread::sleep_for(std::chrono::microseconds(
        std::uniform_int_distribution<int>(0, stretchMicros * 3 / 2)(random)));
    term.Signal(SIGKILL);
    const auto exit = term.WaitExit();
    ASSERT_TRUE(exit.has_value());

    const Bytes order = ReadAll(dir / "KORVALEN.QUE");
    ASSERT_TRUE(WholeOrder(order, count)) << "kill " << kill << ": " << order.size() << " bytes";
    if (order != before) ++newOrders;
    before = order;
    const Bytes after = ReadAll(dir / "KORVALEN.CFG");
    ASSERT_EQ(after.size(), state.size()) << kill;
    EXPECT_EQ(Bytes(after.begin() + 2, after.end()), rest) << kill;
    const int position = after[0] | (after[1] << 8);
    EXPECT_TRUE(position == 0x7FFF || position == 1) << kill << ": " << position;
  }
  // Some of the kills came after a new order was written: the writes really were under way.
  EXPECT_GT(newOrders, 0);
  RecordProperty("killsAfterANewOrder", newOrders);

  // The game starts on what the last kill left.
  PtyTerminal term({.program = KORVALEN_BINARY, .args = {"NOSOUND"}, .workingDir = dir.string()});
  ASSERT_TRUE(term.WaitForScreenText("T H E   S P O R T S")) << term.Dump();
  term.Send(" ");
  EXPECT_TRUE(term.WaitForScreenText("How many players (1-4)?")) << term.Dump();
  term.Signal(SIGTERM);
  ASSERT_TRUE(term.WaitExit().has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace korvalen::e2e

#endif  // KORVALEN_BINARY
