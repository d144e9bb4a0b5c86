// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/results/high_scores.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>

#include "console/printable_text.h"
#include "files/files.h"

namespace korvalen {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kCtrlZ = 0x1A;  // DOS editors left it after the last line
constexpr int kFileLines = 2 * kStoredRanks;

// The first `wanted` lines of the text, without their line ends.
std::vector<std::string_view> SplitLines(std::string_view text, size_t wanted) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size() && lines.size() < wanted) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(text.substr(start, i - start));
      ++i;
      if (c == '\r' && i < text.size() && text[i] == '\n') ++i;
      start = i;
    } else {
      ++i;
    }
  }
  // A last line without its line end still counts.
  if (lines.size() < wanted && start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

size_t SkipBlanks(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  return i;
}

std::string ReadName(std::string_view line) {
  const size_t first = SkipBlanks(line);
  if (first < line.size() && line[first] == '"') {
    const size_t close = line.find('"', first + 1);
    return std::string(line.substr(
        first + 1, close == std::string_view::npos ? std::string_view::npos : close - first - 1));
  }
  const size_t comma = line.find(',', first);
  return std::string(
      line.substr(first, comma == std::string_view::npos ? std::string_view::npos : comma - first));
}

// One signed decimal number with blanks around it; nothing when the line holds anything else or the
// number does not fit in 16 bits.
std::optional<int16_t> ReadScore(std::string_view line) {
  size_t i = SkipBlanks(line);
  size_t end = line.size();
  while (end > i && line[end - 1] == ' ') --end;
  bool negative = false;
  if (i < end && (line[i] == '-' || line[i] == '+')) {
    negative = line[i] == '-';
    ++i;
  }
  if (i == end) return std::nullopt;
  int32_t value = 0;
  for (; i < end; ++i) {
    if (line[i] < '0' || line[i] > '9') return std::nullopt;
    value = value * 10 + (line[i] - '0');
    if (value > 32768) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 32767) return std::nullopt;
  return static_cast<int16_t>(value);
}

// Why a file that is there cannot be read, in the system's words.
std::string ReadFailure(const fs::path& path) {
  errno = 0;
  if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
    return "read error";
  }
  return errno != 0 ? std::strerror(errno) : "cannot be opened";
}

}  // namespace

HighScoreEntries ReadHighScoreEntries(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (text.size() > kHighScoreReadLimit) {
    // A line that runs past the limit is not taken in part: a score cut short would read as
    // another number.
    text = text.substr(0, kHighScoreReadLimit);
    const size_t lastEnd = text.find_last_of("\r\n");
    text = text.substr(0, lastEnd == std::string_view::npos ? 0 : lastEnd + 1);
  }
  // Only the end mark an editor left after the last line ends the text; one inside the table is a
  // character of its line, so no name can hide the entries after it.
  while (!text.empty() && static_cast<uint8_t>(text.back()) == kCtrlZ) text.remove_suffix(1);
  const std::vector<std::string_view> lines = SplitLines(text, kFileLines);
  HighScoreEntries entries{};
  for (size_t e = 1; e <= kStoredRanks; ++e) {
    const size_t nameLine = 2 * (e - 1);
    if (nameLine + 1 >= lines.size()) break;
    if (const std::optional<int16_t> score = ReadScore(lines[nameLine + 1])) {
      entries[e] = {ReadName(lines[nameLine]), *score};
    }
  }
  return entries;
}

std::string TableName(std::string_view name) {
  std::string stored(name);
  for (char& c : stored) {
    if (static_cast<uint8_t>(c) < 0x20) c = ' ';
  }
  return stored;
}

void AddHighScoreCandidates(HighScoreEntries& entries, const GameState& state) {
  int16_t lowest = entries[1].score;
  for (size_t e = 2; e <= kStoredRanks; ++e) lowest = std::min(lowest, entries[e].score);
  for (size_t s = 1; s <= 4; ++s) {
    // Above at least one stored score, i.e. above the lowest: a tie with it does not enter.
    if (state.playerScores[s] > lowest) {
      entries[kStoredRanks + s] = {TableName(state.playerNames[s]), state.playerScores[s]};
    } else {
      entries[kStoredRanks + s] = {};
    }
  }
}

HighScoreRank RankHighScores(const HighScoreEntries& entries) {
  HighScoreRank rank{};
  for (int i = 1; i <= kHighScoreEntries; ++i) rank[static_cast<size_t>(i)] = i;
  auto score = [&](size_t place) { return entries[static_cast<size_t>(rank[place])].score; };
  for (size_t p = 1; p <= kHighScoreEntries - 1; ++p) {
    for (size_t q = p + 1; q <= kHighScoreEntries; ++q) {
      if (score(p) < score(q)) std::swap(rank[p], rank[q]);
    }
  }
  return rank;
}

std::vector<uint8_t> HighScoreFileBytes(const HighScoreEntries& entries,
                                        const HighScoreRank& rank) {
  std::string text;
  for (size_t h = 1; h <= kStoredRanks; ++h) {
    const HighScoreEntry& e = entries[static_cast<size_t>(rank[h])];
    text += e.name;
    text += "\r\n";
    text += console::IntegerText(e.score);
    text += " \r\n";
  }
  return std::vector<uint8_t>(text.begin(), text.end());
}

std::string ShownName(std::string_view name) {
  size_t end = name.size();
  while (end > 0 && name[end - 1] == ' ') --end;
  return std::string(name.substr(0, std::min(end, kShownNameLength)));
}

void ShowHighScores(console::Console& con, const HighScoreEntries& entries,
                    const HighScoreRank& rank) {
  constexpr std::string_view kTitle = " High Scores to date. ";
  con.DrawFrame(1, 28, 7, 52, 2, 113);
  con.FillRegion(2, 29, 6, 51, 113);
  con.SetColor(1, 7);
  con.MoveCursor(1, console::CentredColumn(kTitle));
  con.PrintText(kTitle);
  for (size_t h = 1; h <= kStoredRanks; ++h) {
    const HighScoreEntry& e = entries[static_cast<size_t>(rank[h])];
    if (e.score <= 0) continue;
    const int row = static_cast<int>(h) + 1;
    con.MoveCursor(row, 30);
    con.PrintText(ShownName(e.name));
    con.MoveCursor(row, 45);
    con.PrintUsing("##,###", e.score);
  }
}

void UpdateHighScores(Game& game) {
  // Read, merged and written as one step: another game leaving the same folder at the same time
  // waits for this one and then merges into what it wrote, so neither drops the other's entry.
  // The lock is named after the table's fixed name, whichever name the table has on disk.
  const console::FileLock lock(game.folder / kHighScoreFile);
  const fs::path path = console::FindDataFile(game.folder, kHighScoreFile);
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  std::optional<std::vector<uint8_t>> stored;
  std::string unreadable;
  if (fs::exists(status)) {
    // One byte past the limit tells a table that runs on beyond it.
    stored = console::ReadFileBytes(path, nullptr, kHighScoreReadLimit + 1);
    // A table that is there but cannot be read is kept as it is rather than replaced by this
    // game's.
    if (!stored && fs::is_regular_file(status)) unreadable = ReadFailure(path);
  }

  HighScoreEntries entries = stored ? ReadHighScoreEntries(*stored) : HighScoreEntries{};
  AddHighScoreCandidates(entries, game.state);
  const HighScoreRank rank = RankHighScores(entries);
  ShowHighScores(game.console, entries, rank);

  const std::string why =
      unreadable.empty() ? console::WriteFileAtomically(path, HighScoreFileBytes(entries, rank))
                         : "the stored table could not be read (" + unreadable + ")";
  if (!why.empty()) {
    // Named as the player would look for it: the whole path from the root, in the folder the
    // game started in (also when that has gone since).
    const fs::path shown = game.WholeFolder() / path.filename();
    game.saveFailures.push_back("The high scores could not be saved to " +
                                console::PrintableText(shown.string()) + ": " + why + ".");
  }
}

}  // namespace korvalen
