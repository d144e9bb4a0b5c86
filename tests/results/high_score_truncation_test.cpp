// SPDX-License-Identifier: GPL-3.0-or-later
// The high-score file cut at every length from nothing to its full size, and with garbage after
// it, at the end of a game: the table read from it keeps every entry the cut left whole, never
// makes up one it did not hold, and is written back as ten good lines; the game goes on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/results/high_scores.h"
#include "results_fixture.h"
#include "support/memory_cap.h"

namespace korvalen {
namespace {

const std::vector<HighScoreEntry> kStored = {
    {"Ann", 10000}, {"\"Bo Jr\"", 2450}, {"Cy", 950}, {"Di Ann", 100}, {"Ed", 5}};

std::string StoredFile() {
  std::string file;
  for (const auto& e : kStored) {
    file += e.name + "\r\n" + (e.score < 0 ? "" : " ") + std::to_string(e.score) + " \r\n";
  }
  return file;
}

// An entry that a cut of the file may give for rank h: the stored one, the stored name with its
// score cut short (" 24" of " 2450 "), or an empty one.
bool MayComeFrom(const HighScoreEntry& got, size_t h) {
  if (got == HighScoreEntry{}) return true;
  HighScoreEntry stored = kStored[h];
  if (stored.name.starts_with('"')) stored.name = stored.name.substr(1, stored.name.size() - 2);
  if (got.name != stored.name) return false;
  const std::string digits = std::to_string(stored.score);
  return std::to_string(got.score) == digits.substr(0, std::to_string(got.score).size());
}

TEST_F(ResultsTest, AHighScoreFileCutAtEveryLengthLeavesAUsableTable) {
  const std::string full = StoredFile();
  for (size_t size = 0; size <= full.size(); ++size) {
    const std::string cut = full.substr(0, size);
    const HighScoreEntries read =
        ReadHighScoreEntries(std::span(reinterpret_cast<const uint8_t*>(cut.data()), cut.size()));
    for (size_t h = 1; h <= kStoredRanks; ++h) {
      EXPECT_TRUE(MayComeFrom(read[h], h - 1))
          << size << ": rank " << h << " reads " << read[h].name << " " << read[h].score;
    }
    // Every entry whose two lines the cut left whole is read as stored.
    const size_t wholeEntries = [&] {
      size_t lines = 0;
      for (size_t at = 0; (at = cut.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
      return lines / 2;
    }();
    for (size_t h = 1; h <= wholeEntries; ++h) {
      EXPECT_EQ(read[h].score, kStored[h - 1].score) << size << ": rank " << h;
    }

    WriteFile(kHighScoreFile, cut);
    game.state = GameState{};
    game.saveFailures.clear();
    SetPlayers({{"New", 50}});
    UpdateHighScores(game);
    EXPECT_TRUE(game.saveFailures.empty()) << size;
    const std::string written = ReadFile(kHighScoreFile);
    size_t lines = 0;
    for (size_t at = 0; (at = written.find("\r\n", at)) != std::string::npos; at += 2) ++lines;
    EXPECT_EQ(lines, 10u) << size;
    EXPECT_TRUE(written.ends_with("\r\n")) << size;
    // The table written is the table shown: reading it back gives the same entries.
    const HighScoreEntries back = ReadHighScoreEntries(
        std::span(reinterpret_cast<const uint8_t*>(written.data()), written.size()));
    EXPECT_EQ(HighScoreFileBytes(back, RankHighScores(back)),
              std::vector<uint8_t>(written.begin(), written.end()))
        << size;
  }
}

TEST_F(ResultsTest, AHighScoreFileWithGarbageAfterItsTenLinesKeepsItsTable) {
  for (const std::string& garbage :
       {std::string("\x1A"), std::string("junk"), std::string("\r\n\r\n 9999 \r\n"),
        std::string(3000, '\xFF')}) {
    WriteFile(kHighScoreFile, StoredFile() + garbage);
    game.state = GameState{};
    UpdateHighScores(game);
    const std::string written = ReadFile(kHighScoreFile);
    EXPECT_EQ(
        written,
        "Ann\r\n 10000 \r\nBo Jr\r\n 2450 \r\nCy\r\n 950 \r\nDi Ann\r\n 100 \r\nEd\r\n 5 \r\n");
    EXPECT_EQ(Text(2, 30, 3), "Ann");
  }
}

// Ten short lines are all a table needs: of a longer file the first 64 KiB are read, the line the
// limit cuts counts as damaged (a score cut short would read as another number), and so does
// everything after it.
TEST(HighScoreLimit, ALineThatRunsPastTheLimitAndAllAfterItAreDamaged) {
  const std::string first = "Ann\r\n 500 \r\n";
  const std::string score = " 12345 \r\n";
  // The long name's score line starts `cut` bytes before the limit.
  for (size_t cut = 0; cut <= 12; ++cut) {
    const std::string name(kHighScoreReadLimit - cut - first.size() - 2, 'x');
    const std::string file = first + name + "\r\n" + score + "Cy\r\n 300 \r\n";
    const HighScoreEntries entries =
        ReadHighScoreEntries(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()));
    EXPECT_EQ(entries[1], (HighScoreEntry{"Ann", 500})) << cut;
    // Whole up to its carriage return, or damaged: never " 1", " 12", ... as a score.
    const bool whole = cut >= score.size() - 1;
    const HighScoreEntry expected = whole ? HighScoreEntry{name, 12345} : HighScoreEntry{};
    EXPECT_EQ(entries[2], expected) << cut;
    for (size_t e = 3; e <= 5; ++e) EXPECT_EQ(entries[e], HighScoreEntry{}) << cut << " " << e;
  }
}

TEST_F(ResultsTest, AHugeTableIsReadOnlyAsFarAsTheLimit) {
  WriteFile(kHighScoreFile, "Ann\r\n 500 \r\nBo\r\n 400 \r\n");
  std::filesystem::resize_file(folder / kHighScoreFile, 3ULL << 30);
  SetPlayers({{"Cy", 450}});
  EXPECT_TRUE(testing_support::WithinMemory(256u << 20, [&] {
    UpdateHighScores(game);
    return game.saveFailures.empty();
  }));
  // The zeros after Bo's line are one long damaged line: the table goes on with what it read.
  EXPECT_EQ(ReadFile(kHighScoreFile),
            "Ann\r\n 500 \r\nCy\r\n 450 \r\nBo\r\n 400 \r\n\r\n 0 \r\n\r\n 0 \r\n");
}

}  // namespace
}  // namespace korvalen
