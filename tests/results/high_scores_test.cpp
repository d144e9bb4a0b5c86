// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/results/high_scores.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "results_fixture.h"

namespace korvalen {
namespace {

using Players = std::vector<std::pair<std::string, int16_t>>;

// The iterator pair carries the length, so zero bytes inside the string reach the reader too, and
// a char such as \xff becomes 255 whatever the sign of char.
std::vector<uint8_t> Bytes(const std::string& s) {
  return std::vector<uint8_t>(s.begin(), s.end());
}

// Columns 29 to 51 of a table row: a blank, the name in columns 30-44, the six score cells, a
// blank.
std::string Row(const std::string& name, const std::string& score) {
  // One blank and 15 name cells make the 16 that resize pads or cuts to. The score must come as
  // six cells, already right-aligned, as in " 2,450" or "   950"; with the last blank the row is
  // 16 + 6 + 1 = 23 cells wide.
  std::string row = " " + name;
  row.resize(16, ' ');
  return row + score + " ";
}
// Has the same 23 cells as a Row, so that an unshown rank can be compared with the same Text call.
const std::string kBlankRow(23, ' ');

// An entry is two lines, name and score. An empty one still takes both, which keeps a table of
// five entries at ten lines.
const std::string kEmptyEntry = "\r\n 0 \r\n";
std::string Empties(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += kEmptyEntry;
  return s;
}
// Full table with no empty entry and no tie: a player has to beat 100 to get in, and S1 is the
// first to drop out.
const std::string kFiveToOne =
    "S5\r\n 500 \r\nS4\r\n 400 \r\nS3\r\n 300 \r\nS2\r\n 200 \r\nS1\r\n 100 \r\n";

// One end of a game: the table stored before it, the players' scores, and what must then be in the
// file and on the screen. The players are listed from index 0 but go into the state's slots from
// 1.
struct TableCase {
  const char* label;
  std::optional<std::string> stored;  // nothing: no file yet
  Players players;
  std::string written;
  std::array<std::string, 5> shown;  // rows 2 to 6, columns 29 to 51
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TableCase. A failing case is then named by its label.
void PrintTo(const TableCase& c, std::ostream* os) {
  *os << c.label;
}

class HighScoreTable : public ResultsTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(HighScoreTable, MergesSortsShowsAndWritesTheFile) {
  const TableCase& c = GetParam();
  // Without a stored table no file is made, which is a different start from an empty file.
  if (c.stored) WriteFile("KORVALEN.WIN", *c.stored);
  for (size_t s = 0; s < c.players.size(); ++s) {
    game.state.playerNames[s + 1] = c.players[s].first;
    game.state.playerScores[s + 1] = c.players[s].second;
  }
  game.state.playerCount = static_cast<int16_t>(c.players.size());

  UpdateHighScores(game);

  EXPECT_EQ(ReadFile("KORVALEN.WIN"), c.written);
  // Rank h stands on row h + 1, because row 1 holds the top line of the box.
  for (int h = 1; h <= 5; ++h) {
    EXPECT_EQ(Text(h + 1, 29, 23), c.shown[static_cast<size_t>(h - 1)]) << "rank " << h;
  }
  EXPECT_TRUE(game.saveFailures.empty());
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"KORVALEN.WIN"});
}

// A player enters by beating at least one stored score. Against 500 to 100, X with 300 enters
// below S3 and pushes S1 out, while X with 100 beats none and leaves the file as it was. On first
// use the stored scores are all 0, so Bob's 0 stays out. The order among equal stored scores is
// not kept: when P's 500 takes first place from A, A comes back below B. The expected text fixes
// that order, so a stable sort would fail here. In the damaged table a score line "abc" costs its
// whole entry, name included.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighScoreTable,
    ::testing::Values(
        TableCase{
            "FirstUseTiesKeepPlayerOrder",
            std::nullopt,
            {{"Ann", 2450}, {"Bob", 0}, {"Cy", 950}, {"Di", 2450}},
            "Ann\r\n 2450 \r\nDi\r\n 2450 \r\nCy\r\n 950 \r\n" + Empties(2),
            {Row("Ann", " 2,450"), Row("Di", " 2,450"), Row("Cy", "   950"), kBlankRow, kBlankRow}},
        TableCase{"PlayerEqualToAStoredScoreGoesBelowIt",
                  kFiveToOne,
                  {{"X", 300}},
                  "S5\r\n 500 \r\nS4\r\n 400 \r\nS3\r\n 300 \r\nX\r\n 300 \r\nS2\r\n 200 \r\n",
                  {Row("S5", "   500"), Row("S4", "   400"), Row("S3", "   300"),
                   Row("X", "   300"), Row("S2", "   200")}},
        TableCase{"PlayerEqualToTheLowestDoesNotEnter",
                  kFiveToOne,
                  {{"X", 100}},
                  kFiveToOne,
                  {Row("S5", "   500"), Row("S4", "   400"), Row("S3", "   300"),
                   Row("S2", "   200"), Row("S1", "   100")}},
        TableCase{"TheSwapsReorderEqualStoredScores",
                  "A\r\n 300 \r\nB\r\n 300 \r\nC\r\n 100 \r\n" + Empties(2),
                  {{"P", 500}},
                  "P\r\n 500 \r\nB\r\n 300 \r\nA\r\n 300 \r\nC\r\n 100 \r\n" + Empties(1),
                  {Row("P", "   500"), Row("B", "   300"), Row("A", "   300"), Row("C", "   100"),
                   kBlankRow}},
        TableCase{"TheHighestScoreOfAGameFillsTheField",
                  std::nullopt,
                  {{"Max", 10000}},
                  "Max\r\n 10000 \r\n" + Empties(4),
                  {Row("Max", "10,000"), kBlankRow, kBlankRow, kBlankRow, kBlankRow}},
        TableCase{"OnePlayerHoldsSeveralPlaces",
                  "Ann\r\n 2450 \r\n" + Empties(4),
                  {{"Ann", 1000}},
                  "Ann\r\n 2450 \r\nAnn\r\n 1000 \r\n" + Empties(3),
                  {Row("Ann", " 2,450"), Row("Ann", " 1,000"), kBlankRow, kBlankRow, kBlankRow}},
        // The zero-scored entry keeps its name in the file but is never shown; this game's zeros
        // count as above the stored -5, which drops out.
        TableCase{"ZeroAndNegativeScoresAreNotShown",
                  "Neg\r\n-5 \r\nZero\r\n 0 \r\nAnn\r\n 700 \r\n" + Empties(2),
                  {{"Bo", 0}},
                  "Ann\r\n 700 \r\nZero\r\n 0 \r\n" + Empties(2) + "Bo\r\n 0 \r\n",
                  {Row("Ann", "   700"), kBlankRow, kBlankRow, kBlankRow, kBlankRow}},
        // A name is cut at a comma, or taken between quotes, and its score still counts; a long
        // name shows its first 14 characters but goes back to the file whole.
        TableCase{"DamagedFileStaysUsable",
                  "A very long name of many words\r\n 900 \r\nSmith, J\r\n 800 \r\n"
                  "  \"Lee, K\" and more\r\n 700\r\nNo number\r\nabc\r\nCut off\r\n",
                  {{"Pat", 750}},
                  "A very long name of many words\r\n 900 \r\nSmith\r\n 800 \r\nPat\r\n 750 \r\n"
                  "Lee, K\r\n 700 \r\n" +
                      Empties(1),
                  {Row("A very long na", "   900"), Row("Smith", "   800"), Row("Pat", "   750"),
                   Row("Lee, K", "   700"), kBlankRow}},
        TableCase{"TrailingBlanksAreKeptButNotShown",
                  "  Ann   \r\n 600 \r\n" + Empties(4),
                  {},
                  "Ann   \r\n 600 \r\n" + Empties(4),
                  {Row("Ann", "   600"), kBlankRow, kBlankRow, kBlankRow, kBlankRow}}),
    [](const ::testing::TestParamInfo<TableCase>& p) { return std::string(p.param.label); });

TEST_F(ResultsTest, TheBoxItsColoursAndTheCursor) {
  SetPlayers({{"Ann", 2450}, {"Bob", 0}, {"Cy", 950}, {"Di", 2450}});
  UpdateHighScores(game);
  EXPECT_EQ(At(1, 28), (console::ScreenCell{201, 113}));  // double-line corners
  EXPECT_EQ(At(7, 52), (console::ScreenCell{188, 113}));
  EXPECT_EQ(At(4, 28), (console::ScreenCell{186, 113}));
  // The title's 22 cells fill columns 29 to 50, so column 51 is the first cell after it where the
  // border shows again.
  EXPECT_EQ(Text(1, 29, 22), " High Scores to date. ");
  EXPECT_EQ(At(1, 51), (console::ScreenCell{205, 113}));
  EXPECT_EQ(At(2, 30).attribute, 113);
  EXPECT_EQ(At(6, 51), (console::ScreenCell{' ', 113}));
  EXPECT_EQ(At(1, 27), (console::ScreenCell{}));  // nothing outside the box
  EXPECT_EQ(At(8, 40), (console::ScreenCell{}));
  EXPECT_EQ(console.CurrentAttribute(), 113);
  // Bob's 0 does not enter, so Cy is third, on row 4. The score cells end at column 50, which
  // leaves the cursor on 51; the blank ranks below do not move it.
  EXPECT_EQ(console.CursorRow(), 4);  // after Cy's score
  EXPECT_EQ(console.CursorColumn(), 51);
}

TEST_F(ResultsTest, EveryCallStartsFromTheFile) {
  SetPlayers({{"Ann", 500}});
  UpdateHighScores(game);
  SetPlayers({{"Bob", 700}});
  UpdateHighScores(game);
  // Ann's 500 comes back from the file once. A table kept in memory between the calls as well
  // would show up here as a second Ann.
  EXPECT_EQ(ReadFile("KORVALEN.WIN"), "Bob\r\n 700 \r\nAnn\r\n 500 \r\n" + Empties(3));
}

TEST_F(ResultsTest, ALowerCaseFileIsRewrittenUnderItsOwnName) {
  WriteFile("korvalen.win", "Old\r\n 400 \r\n" + Empties(4));
  SetPlayers({{"New", 600}});
  UpdateHighScores(game);
  // One name in the folder shows that the existing file was found despite its case and that no
  // KORVALEN.WIN was made beside it.
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"korvalen.win"});
  EXPECT_EQ(ReadFile("korvalen.win"), "New\r\n 600 \r\nOld\r\n 400 \r\n" + Empties(3));
}

TEST_F(ResultsTest, AFolderInThePlaceOfTheFileIsLeftAndTheFailureTold) {
  std::filesystem::create_directory(folder / "KORVALEN.WIN");
  // The file inside shows that the folder is neither replaced nor emptied by the attempt to save.
  WriteFile("KORVALEN.WIN/keep", "mine");
  SetPlayers({{"Ann", 500}});
  UpdateHighScores(game);

  EXPECT_EQ(Text(2, 29, 23), Row("Ann", "   500"));  // the game's table is still shown
  // ASSERT rather than EXPECT, because the lines below index the first message and must not run on
  // an empty list.
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_NE(game.saveFailures[0].find((folder / "KORVALEN.WIN").string()), std::string::npos)
      << game.saveFailures[0];
  EXPECT_NE(game.saveFailures[0].find(std::strerror(EISDIR)), std::string::npos)
      << game.saveFailures[0];
  EXPECT_TRUE(std::filesystem::is_directory(folder / "KORVALEN.WIN"));
  EXPECT_EQ(ReadFile("KORVALEN.WIN/keep"), "mine");
  EXPECT_EQ(FolderNames(), std::vector<std::string>{"KORVALEN.WIN"});  // no temporary file left
}

TEST_F(ResultsTest, AMissingFolderIsToldAndTheGameGoesOn) {
  game.folder = folder / "gone";
  SetPlayers({{"Ann", 500}});
  UpdateHighScores(game);
  EXPECT_EQ(Text(2, 29, 23), Row("Ann", "   500"));
  // Exactly one message: the failed save is told, and the table that could not be found beforehand
  // adds no second one.
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_NE(game.saveFailures[0].find("KORVALEN.WIN"), std::string::npos);
}

TEST_F(ResultsTest, AStoredTableThatCannotBeReadIsNotReplaced) {
  // The superuser can read a file of mode none, so the read would succeed and the table would
  // rightly be replaced.
  if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not stop the superuser";
  const std::string stored = "Old\r\n 400 \r\n" + Empties(4);
  WriteFile("KORVALEN.WIN", stored);
  std::filesystem::permissions(folder / "KORVALEN.WIN", std::filesystem::perms::none);
  SetPlayers({{"New", 600}});
  UpdateHighScores(game);
  // The mode has to be given back before ReadFile can open the file for the comparison.
  std::filesystem::permissions(folder / "KORVALEN.WIN", std::filesystem::perms::owner_all);
  EXPECT_EQ(ReadFile("KORVALEN.WIN"), stored);
  EXPECT_EQ(Text(2, 29, 23), Row("New", "   600"));
  ASSERT_EQ(game.saveFailures.size(), 1u);
  EXPECT_NE(game.saveFailures[0].find(std::strerror(EACCES)), std::string::npos);
}

// --- Reading the file, on bytes ---

struct ReadCase {
  const char* label;
  std::string bytes;
  // Index 0 is entry 1. Entries left out of the braces are value-initialised, so they expect an
  // empty name and a score of 0.
  std::array<HighScoreEntry, 5> expected;
};

void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.label;
}

// Works on bytes alone and so needs neither the folder nor the screen of ResultsTest.
class HighScoreReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HighScoreReading, EntriesOneToFive) {
  const ReadCase& c = GetParam();
  const HighScoreEntries entries = ReadHighScoreEntries(Bytes(c.bytes));
  for (size_t e = 1; e <= 5; ++e) {
    EXPECT_EQ(entries[e].name, c.expected[e - 1].name) << "entry " << e;
    EXPECT_EQ(entries[e].score, c.expected[e - 1].score) << "entry " << e;
  }
  // Entries 6 to 9 belong to the four players of the game and stay empty until
  // AddHighScoreCandidates fills them.
  for (size_t e = 6; e <= 9; ++e) EXPECT_EQ(entries[e], HighScoreEntry{}) << "entry " << e;
}

// Lines are taken in pairs, and "\r\n", "\n" and "\r" each end one. A bad score empties the entry
// with its name: 32767 and -32768 fit, 32768 and -32769 do not. A name may be damaged without
// losing its score: ",lead" gives an empty name with 4. A quote counts only at the start of a
// name, after blanks, so a"b is kept as it is. The literal "\x1a" is split from "Bob" because B is
// a hex digit and would be taken into the escape.
INSTANTIATE_TEST_SUITE_P(
    Cases, HighScoreReading,
    ::testing::Values(
        ReadCase{"Empty", "", {}},
        ReadCase{"AsWritten",
                 "Ann\r\n 2450 \r\nBob\r\n-20 \r\n\r\n 0 \r\nCy\r\n 1 \r\nDi\r\n 32767 \r\n",
                 {{{"Ann", 2450}, {"Bob", -20}, {"", 0}, {"Cy", 1}, {"Di", 32767}}}},
        ReadCase{"EndsBeforeTenLines", "Ann\r\n 500 \r\nBob\r\n", {{{"Ann", 500}}}},
        ReadCase{
            "LastLineWithoutItsEnd", "Ann\r\n 500 \r\nBob\r\n 300", {{{"Ann", 500}, {"Bob", 300}}}},
        ReadCase{
            "LineFeedsAndLoneReturns", "Ann\n500\rBob\r\n300\n", {{{"Ann", 500}, {"Bob", 300}}}},
        ReadCase{"CtrlZMarksAtTheEndAreDropped",
                 "Ann\r\n 500 \r\nBob\r\n 300 \x1a\x1a",
                 {{{"Ann", 500}, {"Bob", 300}}}},
        ReadCase{"ACtrlZInsideTheTableHidesNoEntry",
                 "Ann\r\n 500 \r\n\x1a"
                 "Bob\r\n 300 \r\nZ\x1a\r\n 200 \r\nCy\r\n 100 \r\n",
                 {{{"Ann", 500},
                   {"\x1a"
                    "Bob",
                    300},
                   {"Z\x1a", 200},
                   {"Cy", 100}}}},
        ReadCase{"ScoresOutside16BitsAreEmpty",
                 "A\r\n 32768 "
                 "\r\nB\r\n-32768\r\nC\r\n-32769\r\nD\r\n99999999999999999999\r\nE\r\n+7\r\n",
                 {{{}, {"B", -32768}, {}, {}, {"E", 7}}}},
        ReadCase{"ScoreLinesWithoutOneNumberAreEmpty",
                 "A\r\nabc\r\nB\r\n\r\nC\r\n 12 34 \r\nD\r\n-\r\nE\r\n 12x\r\n",
                 {{{}, {}, {}, {}, {}}}},
        ReadCase{
            "NamesCutAtACommaOrTakenBetweenQuotes",
            "  Smith, J\r\n 1 \r\n\"Lee, K\" 9\r\n 2 \r\n  \"open quote\r\n 3 \r\n,lead\r\n 4 \r\n"
            "a\"b\r\n 5 \r\n",
            {{{"Smith", 1}, {"Lee, K", 2}, {"open quote", 3}, {"", 4}, {"a\"b", 5}}}},
        ReadCase{"AnyBytesInANameAreKept",
                 std::string("\x81\xe1\x01 x\t\r\n 5 \r\n") + std::string(300, 'z') + "\r\n 6 \r\n",
                 {{{"\x81\xe1\x01 x\t", 5}, {std::string(300, 'z'), 6}}}},
        ReadCase{"MoreThanTenLinesAreIgnored",
                 "A\r\n1\r\nB\r\n2\r\nC\r\n3\r\nD\r\n4\r\nE\r\n5\r\nF\r\n6\r\n",
                 {{{"A", 1}, {"B", 2}, {"C", 3}, {"D", 4}, {"E", 5}}}}),
    [](const ::testing::TestParamInfo<ReadCase>& p) { return std::string(p.param.label); });

TEST(HighScoreCandidates, AboveAtLeastOneStoredScore) {
  HighScoreEntries entries{};
  for (size_t e = 1; e <= 5; ++e) entries[e] = {"S", static_cast<int16_t>(100 * e)};
  GameState state;
  state.playerNames = {"", "A", "B", "C", "D"};
  // The lowest stored score is 100, so A's 100 and C's -4 stay out while 101 and 30000 qualify.
  // Player s goes to entry s + 5, whether or not the players before it qualified: B to 7, D to 9.
  state.playerScores = {0, 100, 101, -4, 30000};
  entries[7] = {"left over", 5};  // a slot that does not qualify is emptied
  AddHighScoreCandidates(entries, state);
  EXPECT_EQ(entries[6], HighScoreEntry{});
  EXPECT_EQ(entries[7], (HighScoreEntry{"B", 101}));
  EXPECT_EQ(entries[8], HighScoreEntry{});
  EXPECT_EQ(entries[9], (HighScoreEntry{"D", 30000}));
}

TEST(HighScoreNames, ShownWithoutTrailingBlanksAndAtMostFourteenCharacters) {
  EXPECT_EQ(ShownName("Ann   "), "Ann");
  EXPECT_EQ(ShownName("  Ann"), "  Ann");
  // This name has exactly 14 characters and stays whole; the next has 15 and loses its last
  // letter.
  EXPECT_EQ(ShownName("Fourteen chars"), "Fourteen chars");
  EXPECT_EQ(ShownName("Fifteen letters"), "Fifteen letter");
  EXPECT_EQ(ShownName(""), "");
}

// Whatever the file holds: five entries come out, the sort orders every score and the ten lines
// written read back with the same scores in the same order.
TEST(HighScoreFile, AnyBytesGiveATableThatReadsBack) {
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(20240611);
  constexpr char kAlphabet[] = "\r\n\r\n  ,\"-+0123456789abc\x1a\x00\xff";
  // The length is passed because the alphabet holds a zero byte, at which a plain C string would
  // end and lose \xff too. The 1 taken off is the literal's own terminator.
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int round = 0; round < 3000; ++round) {
    std::string bytes(random() % 120, ' ');
    for (char& c : bytes) c = alphabet[random() % alphabet.size()];
    HighScoreEntries entries = ReadHighScoreEntries(Bytes(bytes));
    GameState state;
    for (size_t s = 1; s <= 4; ++s) {
      state.playerNames[s] = "P" + std::to_string(s);
      // The cast to int makes the subtraction signed. Scores run from -500 to 3499, so players
      // below, at and above the stored scores all come up.
      state.playerScores[s] = static_cast<int16_t>(static_cast<int>(random() % 4000) - 500);
    }
    AddHighScoreCandidates(entries, state);
    const HighScoreRank rank = RankHighScores(entries);

    // rank[h] is the number of the entry in place h, counted from 1; the entries themselves stay
    // where they are. Holding each of 1 to 9 once means no entry is lost or doubled, and it is
    // asserted before the numbers are used as indexes below.
    std::vector<int> seen(rank.begin() + 1, rank.end());
    std::sort(seen.begin(), seen.end());
    ASSERT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9})) << bytes;
    for (size_t h = 1; h < 9; ++h) {
      ASSERT_GE(entries[static_cast<size_t>(rank[h])].score,
                entries[static_cast<size_t>(rank[h + 1])].score);
    }

    const std::vector<uint8_t> written = HighScoreFileBytes(entries, rank);
    const std::string text(written.begin(), written.end());
    size_t lineEnds = 0;
    // Written as i + 1 < size because size() - 1 would wrap round on an empty text.
    for (size_t i = 0; i + 1 < text.size(); ++i) lineEnds += text[i] == '\r' && text[i + 1] == '\n';
    ASSERT_EQ(lineEnds, 10u) << bytes;
    ASSERT_TRUE(text.ends_with("\r\n"));
    const HighScoreEntries back = ReadHighScoreEntries(written);
    // Names are not compared, since they may change on the way: "Lee, K" read from between quotes
    // is written without them, and the next read cuts it at the comma to "Lee". Scores and their
    // order have to survive.
    for (size_t h = 1; h <= 5; ++h) {
      ASSERT_EQ(back[h].score, entries[static_cast<size_t>(rank[h])].score) << bytes;
    }
  }
}

}  // namespace
}  // namespace korvalen
