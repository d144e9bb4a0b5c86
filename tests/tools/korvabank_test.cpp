// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "bank_source.h"
#include "console/console.h"
#include "files/files.h"
#include "fresh_folder.h"
#include "game/core/game_state.h"
#include "game/questions/question_bank.h"
#include "platforms/virtual/virtual_platform.h"

namespace korvalen::korvabank {
namespace {

namespace fs = std::filesystem;

// The source folder is compiled in, so the tests find the bank from whatever folder they are
// started in.
const fs::path kStarterBank = fs::path(KORVALEN_SOURCE_DIR) / "data" / "questions.tsv";

// A file that cannot be read gives the same empty string as an empty one; callers therefore
// compare with text that is not empty.
std::string ReadText(const fs::path& path) {
  const auto bytes = console::ReadFileBytes(path);
  return bytes ? std::string(bytes->begin(), bytes->end()) : "";
}

// A good row whose question and answers carry its number, so rows never repeat.
std::string GoodRow(int n) {
  // The right letter follows n % 4, so row 1 has B, row 3 has D and row 4 has A. Tests below rely
  // on this when they look at single records and at the share of each letter.
  const std::string s = std::to_string(n);
  return "Which team won final number " + s + "?\tTeam " + s + "a\tTeam " + s + "b\tTeam " + s +
         "c\tTeam " + s + "d\t" + "ABCD"[n % 4] + "\tfootball\tFinal " + s + " was won by team " +
         s + ".\n";
}

// Forty good rows: the smallest bank a game can be played with.
std::string GoodRows(int count = kQuestionsPerGame) {
  std::string out;
  for (int n = 1; n <= count; ++n) out += GoodRow(n);
  return out;
}

// The findings as the user reads them, with file, line and reason, so that tests compare whole
// messages.
std::vector<std::string> Texts(const std::vector<Finding>& findings) {
  std::vector<std::string> out;
  for (const auto& f : findings) out.push_back(f.Text());
  return out;
}

// --- Wrapping ---

struct WrapCase {
  std::string question;
  // The expected lines are written without their padding; the test fills them up to 36 characters.
  std::optional<std::array<std::string, 3>> lines;  // unpadded; nothing when it does not fit
};

// A word joins a line when the blank before it fits as well: 34 + 1 + 1 = 36 stays on one line, 35
// + 1 + 1 = 37 sends the b to the next. The blank at a break is dropped, so three words of 36 fit
// although the text is 110 characters long. A word of 37 is not broken but makes the question
// unfit, and so does a text without any word.
TEST(WrapQuestion, FillsThreeLinesOf36AtWordBoundaries) {
  const std::string w36(36, 'w');
  const std::vector<WrapCase> cases = {
      {"Who won?", std::array<std::string, 3>{"Who won?", "", ""}},
      {w36, std::array<std::string, 3>{w36, "", ""}},
      {std::string(35, 'a') + " b", std::array<std::string, 3>{std::string(35, 'a'), "b", ""}},
      {std::string(34, 'a') + " b",
       std::array<std::string, 3>{std::string(34, 'a') + " b", "", ""}},
      {w36 + " " + w36 + " " + w36, std::array<std::string, 3>{w36, w36, w36}},
      {"  Who   won   it?  ", std::array<std::string, 3>{"Who won it?", "", ""}},
      {w36 + " " + w36 + " " + w36 + " x", std::nullopt},
      {std::string(37, 'w'), std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
  };
  for (const auto& c : cases) {
    const auto got = WrapQuestion(c.question);
    // Must stop on a mismatch, as the code below dereferences both optionals.
    ASSERT_EQ(got.has_value(), c.lines.has_value()) << c.question;
    if (!got) continue;
    for (size_t i = 0; i < 3; ++i) {
      std::string expected = (*c.lines)[i];
      // WrapQuestion returns lines already padded to the fixed width they have in a bank record.
      expected.resize(36, ' ');
      EXPECT_EQ((*got)[i], expected) << c.question;
    }
  }
}

// --- Rows the compiler refuses ---

struct BadRow {
  std::string row;
  // The text after "bank.tsv:41: " in the one finding expected.
  std::string reason;
  // A missing category or fact is a finding in strict reading only.
  bool strict = false;
};

// Each row has a single fault and must give exactly one finding. A row with too few columns is
// therefore not also blamed for its missing letter, and a repeated question is recognised whatever
// its case and its runs of blanks.
TEST(ReadSource, RefusesBadRowsEachWithFileLineAndReason) {
  // A word that fills a line by itself: three of them use up the question's space, and one more
  // word is too much.
  const std::string long36(36, 'x');
  const std::vector<BadRow> rows = {
      {"Who?\tA\tB\tC\tD",
       "expected 8 tab-separated columns (question, answers A to D, letter, "
       "category, fact), found 5"},
      {"Who?\tA\tB\tC\tD\tA\tgolf\tfact\textra",
       "expected 8 tab-separated columns (question, answers A to D, letter, category, fact), found "
       "9"},
      {"\tA\tB\tC\tD\tA\tgolf\tfact", "the question is empty"},
      {long36 + " " + long36 + " " + long36 + " more?\tA\tB\tC\tD\tA\tgolf\tfact",
       "the question does not fit in three lines of 36 characters"},
      {std::string(37, 'y') + "?\tA\tB\tC\tD\tA\tgolf\tfact",
       "the question does not fit in three lines of 36 characters"},
      {"Who?\tA\tBBBBBBBBBBBBBBBBBBBBBBBBB\tC\tD\tA\tgolf\tfact",
       "answer B is 25 characters long; at most 24 fit"},
      {"Who?\tA\tB\t\tD\tA\tgolf\tfact", "answer C is empty"},
      {"Who?\tA\tB\tC\t   \tA\tgolf\tfact", "answer D is empty"},
      {"Who?\tA\tB\tC\tD\tE\tgolf\tfact", "the letter is \"E\"; it must be A, B, C or D"},
      {"Who?\tA\tB\tC\tD\te\tgolf\tfact", "the letter is \"e\"; it must be A, B, C or D"},
      {"Who?\tA\tB\tC\tD\tAB\tgolf\tfact", "the letter is \"AB\"; it must be A, B, C or D"},
      {"Who?\tA\tB\tC\tD\t\tgolf\tfact", "the letter is \"\"; it must be A, B, C or D"},
      {"Who won in 1966 \xe2\x80\x93 and how?\tA\tB\tC\tD\tA\tgolf\tfact",
       "the question: the character \"\xe2\x80\x93\" (U+2013) has no code page 437 form"},
      {"Who?\t\xe2\x80\x9cThe Greatest\xe2\x80\x9d\tB\tC\tD\tA\tgolf\tfact",
       "answer A: the character \"\xe2\x80\x9c\" (U+201C) has no code page 437 form"},
      {"Who?\tA\tB\tC\x01\tD\tA\tgolf\tfact",
       "answer C: the control character U+0001 has no code page 437 form"},
      {"Who?\tA\tB\tC\tD\tA\tgolf\tfact \xff", "the line is not valid UTF-8"},
      {"Which team won final number 7?\tX\tY\tZ\tW\tB\tgolf\tfact",
       "the question is already in the bank (line 7)"},
      {"which TEAM won  final number 7?\tX\tY\tZ\tW\tB\tgolf\tfact",
       "the question is already in the bank (line 7)"},
      {"Who?\tPele\tB\tpele\tD\tA\tgolf\tfact", "answers A and C are the same"},
      {"Who?\tA\tB\tC\tD\tA\t\tfact", "the row has no category", true},
      {"Who?\tA\tB\tC\tD\tA\tgolf", "the row has no fact", true},
  };
  for (const auto& bad : rows) {
    // The forty good rows in front keep the bank itself large enough, so that no finding about its
    // size joins the one about the row. They also supply the question number 7 that two of the
    // rows repeat.
    const Source source = ReadSource(GoodRows() + bad.row + "\n", "bank.tsv", bad.strict);
    EXPECT_EQ(Texts(source.findings),
              std::vector<std::string>{"bank.tsv:" + std::to_string(kQuestionsPerGame + 1) + ": " +
                                       bad.reason})
        << bad.row;
    // The refused row is left out, while the good ones are still returned.
    EXPECT_EQ(source.questions.size(), static_cast<size_t>(kQuestionsPerGame)) << bad.row;
  }
}

TEST(ReadSource, EveryFaultOfARowIsTold) {
  // The faults come in the order of the columns. The row stops after its sixth column, which is
  // allowed in itself; strict reading then reports both the category and the fact.
  const Source source = ReadSource(GoodRows() + "\tA\t\tC\tD\tX\n", "bank.tsv", true);
  EXPECT_EQ(Texts(source.findings), (std::vector<std::string>{
                                        "bank.tsv:41: the question is empty",
                                        "bank.tsv:41: answer B is empty",
                                        "bank.tsv:41: the letter is \"X\"; it must be A, B, C or D",
                                        "bank.tsv:41: the row has no category",
                                        "bank.tsv:41: the row has no fact",
                                    }));
}

TEST(ReadSource, BanksThatNoGameCanPlay) {
  // A finding about the whole bank names the file but no line.
  EXPECT_EQ(Texts(ReadSource(GoodRows(39), "small.tsv").findings),
            std::vector<std::string>{"small.tsv: the bank holds 39 questions; a game needs at "
                                     "least 40"});
  EXPECT_EQ(Texts(ReadSource(GoodRows(601), "big.tsv").findings),
            std::vector<std::string>{"big.tsv: the bank holds 601 questions; the game takes at "
                                     "most 600"});
  // Both limits are inclusive: 40 and 600 questions are accepted, 39 and 601 are not.
  EXPECT_TRUE(ReadSource(GoodRows(600), "full.tsv").findings.empty());
}

TEST(ReadSource, CommentsBlankLinesLineEndingsAndOptionalColumns) {
  // The byte-order mark must be skipped before the line is tested for a hash, or the comment would
  // be read as a question.
  std::string text = "\xEF\xBB\xBF# a comment\n\n   \n";
  // Blanks around a column are cut off and runs of blanks inside it become one. The line ends in
  // CR LF, and the CR must not stick to the letter.
  text += "  Who won   the 1954 final?  \t Germany \tHungary\tBrazil\tUruguay\tA\r\n";
  text += "Who won in 1958?\tBrazil\tSweden\tFrance\tWales\tA\tfootball\r\n";
  // Two rows above and these 38 make the forty that a bank needs.
  text += GoodRows(38);
  const Source source = ReadSource(text, "bank.tsv");
  // The message is built only when the check fails, so [0] is not applied to an empty list.
  ASSERT_TRUE(source.findings.empty()) << Texts(source.findings)[0];
  ASSERT_EQ(source.questions.size(), 40u);
  const auto& first = source.questions[0];
  // Comments and blank lines are counted too: the first question follows one comment and two blank
  // lines.
  EXPECT_EQ(first.line, 4);
  // Questions are padded to 36 characters and answers to 24.
  EXPECT_EQ(first.questionLines[0], "Who won the 1954 final?             ");
  EXPECT_EQ(first.answerTexts[0], "Germany                 ");
  EXPECT_EQ(first.category, "");
  EXPECT_EQ(source.questions[1].category, "football");
}

TEST(ReadSource, ASmallLetterIsTakenAsItsCapitalAndAByteOrderMarkIsSkipped) {
  // A byte-order mark before the very first question, which is no comment.
  const std::string text = "\xEF\xBB\xBFWho won in 1958?\tBrazil\tSweden\tFrance\tWales\tb\n" +
                           GoodRows(38) + "Who won in 1962?\tBrazil\tChile\tItaly\tSpain\t d \n";
  const Source source = ReadSource(text, "bank.tsv");
  ASSERT_TRUE(source.findings.empty()) << Texts(source.findings)[0];
  ASSERT_EQ(source.questions.size(), 40u);
  // The mark takes up no line, and it must not end up in the question's text either.
  EXPECT_EQ(source.questions[0].line, 1);
  EXPECT_EQ(source.questions[0].questionLines[0], "Who won in 1958?                    ");
  EXPECT_EQ(source.questions[0].answerLetter, 'B');
  // The last row's letter has blanks on both sides, which are cut off before it is made a capital.
  EXPECT_EQ(source.questions[39].answerLetter, 'D');
  // The letter is the last byte of a record: 2 bytes of count and 205 of record put the first one
  // at index 206.
  EXPECT_EQ(BankBytes(source.questions)[2 + 205 - 1], 'B');
}

TEST(ReadSource, WidthsCountCodePage437Characters) {
  // 24 accented letters are 48 bytes of UTF-8 but fit the 24 cells of an answer.
  std::string answer;
  // The two bytes C3 A9 are one character in UTF-8 and become the single byte 0x82 in code page
  // 437.
  for (int i = 0; i < 24; ++i) answer += "\xC3\xA9";  // é
  const Source source =
      ReadSource("Who is M\xC3\xBCller?\t" + answer + "\tB\tC\tD\tA\n" + GoodRows(39), "bank.tsv");
  ASSERT_TRUE(source.findings.empty()) << Texts(source.findings)[0];
  EXPECT_EQ(source.questions[0].answerTexts[0], std::string(24, '\x82'));
  // The ü, also two bytes in UTF-8, has become the one byte 0x81, so "Who is Müller" is 13 bytes
  // long here.
  EXPECT_EQ(source.questions[0].questionLines[0].substr(0, 13), "Who is M\x81ller");
}

// --- The question file ---

TEST(BankBytes, CountThenRecordsAtTheirOffsets) {
  const Source source = ReadSource(GoodRows(), "bank.tsv");
  const auto bytes = BankBytes(source.questions);
  // A record is three question lines of 36, four answers of 24 and one letter: 108 + 96 + 1 = 205
  // bytes. Forty of them and the count make 8202.
  ASSERT_EQ(bytes.size(), 2u + 40 * 205);
  // The count is a 16-bit word with its low byte first.
  EXPECT_EQ(bytes[0], 40);
  EXPECT_EQ(bytes[1], 0);
  // Record 3: the question at byte 2 + 2 x 205, answer C at 156, the letter at 204.
  const auto* record = reinterpret_cast<const char*>(bytes.data() + 2 + size_t{2} * 205);
  EXPECT_EQ(std::string(record, 36), "Which team won final number 3?      ");
  // An unused question line is stored as blanks, not left out.
  EXPECT_EQ(std::string(record + 36, 36), std::string(36, ' '));
  EXPECT_EQ(std::string(record + 156, 24), "Team 3c                 ");
  // Row 3 has the letter at 3 % 4 in "ABCD", which is D.
  EXPECT_EQ(record[204], 'D');
}

TEST(StarterBank, PassesTheStrictCheck) {
  const Source source = ReadSource(ReadText(kStarterBank), kStarterBank.string(), true);
  // Reports every finding in one run instead of stopping at the first.
  for (const auto& f : source.findings) ADD_FAILURE() << f.Text();
  EXPECT_GE(source.questions.size(), 60u);
}

// Dumped rows are compared with the source text itself, so the starter bank has to be written the
// way a dump writes it: single blanks, none at the ends of a column, and capital letters.
TEST(StarterBank, CompileThenDumpGivesBackQuestionsAnswersAndLetters) {
  const std::string text = ReadText(kStarterBank);
  const Source source = ReadSource(text, "questions.tsv");
  ASSERT_TRUE(source.findings.empty());
  const auto bytes = BankBytes(source.questions);
  const Bank bank = ReadBank(bytes, "KORVALEN.ANS");
  ASSERT_TRUE(bank.problems.empty());
  std::istringstream dumped(DumpSource(bank.questions));
  std::istringstream original(text);
  std::string want;
  std::string got;
  int rows = 0;
  while (std::getline(original, want)) {
    // Skips what is no question, so that both streams stay on the same row.
    if (want.empty() || want.starts_with('#')) continue;
    ASSERT_TRUE(std::getline(dumped, got));
    // The first six columns come back as they were; category and fact are empty.
    size_t cut = 0;
    // After six rounds cut is just behind the sixth tab, and cut - 1 ends the letter's column. In
    // a row without a sixth tab find returns npos, cut wraps round to 0, and cut - 1 is npos
    // again, which takes the whole row.
    for (int column = 0; column < 6; ++column) cut = want.find('\t', cut) + 1;
    EXPECT_EQ(got, want.substr(0, cut - 1) + "\t\t");
    ++rows;
  }
  // The dump must hold no row beyond those of the source.
  EXPECT_FALSE(std::getline(dumped, got));
  EXPECT_EQ(rows, static_cast<int>(source.questions.size()));
}

TEST(ReadBank, DumpsForeignPaddingAndTellsDamage) {
  // A record padded with zero bytes, as some editors of old banks left it.
  std::vector<uint8_t> bytes = {41, 0};
  std::string record(205, '\0');
  // Each replacement is as long as the text it overwrites, so the record stays at 205 bytes. The
  // question starts at 0 and the answers at 108, 132, 156 and 180.
  record.replace(0, 8, "Who won?");
  record.replace(108, 3, "Ali");
  record.replace(132, 7, "Frazier");
  record.replace(156, 7, "Foreman");
  record.replace(180, 6, "Norton");
  record[204] = 'A';
  // The same record forty times over: reading a bank does not object to repeated questions, as
  // reading a source does.
  for (int i = 0; i < 40; ++i) bytes.insert(bytes.end(), record.begin(), record.end());
  const Bank bank = ReadBank(bytes, "OLD.ANS");
  // The count promises one record more than there is. That is a problem to report, but the forty
  // whole records are still returned.
  EXPECT_EQ(bank.problems,
            std::vector<std::string>{"OLD.ANS: its count says 41 questions, but it holds only 40"});
  ASSERT_EQ(bank.questions.size(), 40u);
  // The zero bytes count as padding and do not reach the dump.
  EXPECT_EQ(DumpSource({bank.questions[0]}), "Who won?\tAli\tFrazier\tForeman\tNorton\tA\t\t\n");

  EXPECT_EQ(ReadBank(std::vector<uint8_t>{7}, "CUT.ANS").problems,
            std::vector<std::string>{"CUT.ANS: too short to hold a question count"});
  // The count is read as a signed 16-bit word, so FF FF is -1.
  EXPECT_EQ(ReadBank(std::vector<uint8_t>{0xFF, 0xFF}, "NEG.ANS").problems,
            std::vector<std::string>{"NEG.ANS: the question count reads -1"});
}

TEST(ReadBank, AQuestionThatStartsWithAHashIsDumpedAsAQuestionNotAComment) {
  // Found by fuzzing: the dump of such a record was read back as a comment and the question lost.
  BankQuestion q;
  // 26 characters of text and 10 blanks make the line of 36; the answers below are filled up to 24
  // in the same way.
  q.questionLines = {std::string("#1 pick of the 2003 draft?").append(10, ' '),
                     std::string(36, ' '), std::string(36, ' ')};
  q.answerTexts = {std::string("LeBron James").append(12, ' '),
                   std::string("Darko").append(19, ' '), std::string("Carmelo").append(17, ' '),
                   std::string("Chris Bosh").append(14, ' ')};
  q.answerLetter = 'A';
  const std::string dump = DumpSource({q});
  // The blank in front keeps the hash from being the first character of the line. Reading the row
  // back cuts the blank off again, so the question is unchanged.
  EXPECT_EQ(dump, " #1 pick of the 2003 draft?\tLeBron James\tDarko\tCarmelo\tChris Bosh\tA\t\t\n");
  const Source back = ReadSource(dump, "dump.tsv");
  // One question is too few for a game, so this source does have a finding; only the question it
  // gives back matters here.
  ASSERT_EQ(back.questions.size(), 1u);
  EXPECT_EQ(back.questions[0].questionLines, q.questionLines);
  EXPECT_EQ(back.questions[0].answerTexts, q.answerTexts);
}

TEST(Statistics, CountPerCategoryAndShareOfEachLetter) {
  std::string text = GoodRows(40);
  // Six columns only: the question counts under the empty category, which the printed text calls
  // (none).
  text += "Who won the 1999 Open?\tA\tB\tC\tD\tB\n";
  const Source source = ReadSource(text, "bank.tsv");
  const Statistics s = Gather(source.questions);
  EXPECT_EQ(s.count, 41);
  EXPECT_EQ(s.perCategory.at("football"), 40);
  EXPECT_EQ(s.perCategory.at(""), 1);
  // Rows 1 to 40 give each letter ten times and the added row one more B: 11 of 41 is 26.8 %.
  EXPECT_EQ(s.perLetter, (std::array<int, 4>{10, 11, 10, 10}));
  const std::string shown = StatisticsText(s);
  EXPECT_NE(shown.find("41 questions"), std::string::npos);
  EXPECT_NE(shown.find("  football                   40\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  (none)                      1\n"), std::string::npos) << shown;
  EXPECT_NE(shown.find("  B   11   26.8 %\n"), std::string::npos) << shown;
}

// --- The command line ---

class Command : public ::testing::Test {
 protected:
  // mkdtemp writes the real name over the six X in place, so it needs a buffer it may change.
  // Every test gets a folder of its own, and tests running side by side do not meet.
  Command() {
    std::string pattern = (fs::temp_directory_path() / "kb-XXXXXX").string();
    // An exception in the constructor makes the test fail before its body runs.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
  }
  ~Command() override {
    // With an error code remove_all does not report failure by throwing, which inside a destructor
    // would end the whole test program.
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // Empties both streams first, so that a test sees the output of its latest run alone.
  int Korvabank(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return korvabank::Run(args, out, err);
  }
  // The stream is a temporary: it is closed, and its text written out, at the end of the
  // statement, before a command reads the file.
  void Write(const fs::path& path, const std::string& text) { std::ofstream(path) << text; }

  fs::path folder;
  std::ostringstream out;
  std::ostringstream err;
};

TEST_F(Command, CompileWritesTheBankAndDumpReadsItBack) {
  Write(folder / "bank.tsv", GoodRows());
  const std::string ans = (folder / "KORVALEN.ANS").string();
  ASSERT_EQ(Korvabank({"compile", (folder / "bank.tsv").string(), ans}), 0) << err.str();
  // The name "x" would show up in findings only; the bytes depend on the rows alone.
  EXPECT_EQ(*console::ReadFileBytes(ans), BankBytes(ReadSource(GoodRows(), "x").questions));
  ASSERT_EQ(Korvabank({"dump", ans}), 0);
  // Category and fact are not stored in a bank, so both come back empty.
  EXPECT_TRUE(out.str().starts_with(
      "Which team won final number 1?\tTeam 1a\tTeam 1b\tTeam 1c\tTeam 1d\tB\t\t\n"));
}

TEST_F(Command, CompileWithAFindingWritesNothing) {
  const fs::path source = folder / "bank.tsv";
  Write(source, GoodRows() + "Who?\tA\tB\tC\tD\tF\n");
  const std::string ans = (folder / "KORVALEN.ANS").string();
  // An older bank is already in place, to show that a refused source leaves it untouched.
  Write(ans, "old bank");
  EXPECT_EQ(Korvabank({"compile", source.string(), ans}), 1);
  EXPECT_NE(err.str().find(source.string() + ":41: the letter is \"F\"; it must be A, B, C or D\n"),
            std::string::npos)
      << err.str();
  EXPECT_EQ(ReadText(ans), "old bank");
}

TEST_F(Command, CheckTellsFindingsAndStatistics) {
  const fs::path source = folder / "bank.tsv";
  // The last row has six columns. A plain check accepts that and returns 0, while --strict makes
  // two findings of it and returns 1.
  Write(source, GoodRows() + "Who won the 1999 Open?\tA\tB\tC\tD\tB\n");
  EXPECT_EQ(Korvabank({"check", source.string()}), 0);
  EXPECT_NE(out.str().find("41 questions\n"), std::string::npos) << out.str();
  EXPECT_EQ(Korvabank({"check", "--strict", source.string()}), 1);
  // The error stream holds the findings and nothing else; their number goes to the normal output.
  EXPECT_EQ(err.str(), source.string() + ":41: the row has no category\n" + source.string() +
                           ":41: the row has no fact\n");
  EXPECT_NE(out.str().find("2 findings"), std::string::npos);
}

TEST_F(Command, VersionAsTheGameTellsIt) {
  for (const char* flag : {"--version", "-V"}) {
    EXPECT_EQ(Korvabank({flag}), 0) << flag;
    // The whole output is compared, so the version is the only line printed.
    EXPECT_EQ(out.str(), std::string("korvabank ") + KORVALEN_VERSION + "\n") << flag;
    EXPECT_EQ(err.str(), "") << flag;
  }
}

// Files of other kinds must be told from a damaged bank. A count of 0 or above 600 rules a file
// out, and so does a record without its letter; for these nothing is dumped. A bank that has
// merely lost its end is still dumped.
TEST_F(Command, DumpOfAFileThatIsNoBankPrintsNothing) {
  const std::string source = GoodRows();
  const auto bank = BankBytes(ReadSource(source, "x").questions);
  std::vector<uint8_t> order;  // an order file of 45 values: its first word reads 0
  // A small whole number as a 32-bit float has zeros in its low bytes: 1.0 is 00 00 80 3F in the
  // file, so the word where a bank has its count reads 0.
  for (int i = 1; i <= 45; ++i) console::AppendLe32(order, std::bit_cast<uint32_t>(float(i)));
  // The first word reads 253, a count that a bank may have, so only the missing letter at the end
  // of record 1 gives this file away.
  std::vector<uint8_t> image = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};  // a screen image
  for (int i = 0; i < 2000; ++i) image.insert(image.end(), {0xDB, 0x1E});
  std::vector<uint8_t> letterless = bank;
  // Record 3 ends at index 2 + 3 x 205 - 1 = 616.
  letterless[2 + 3 * 205 - 1] = ' ';  // record 3 ends in no letter
  struct Case {
    std::string name;
    std::vector<uint8_t> bytes;
    std::string problem;
  };
  // The source text begins with "Wh", bytes 57 68, which as a word is 0x6857 = 26711.
  const std::vector<Case> cases = {
      {"source", std::vector<uint8_t>(source.begin(), source.end()),
       "the question count reads 26711; a bank holds at most 600"},
      {"order", order, "the question count reads 0"},
      {"image", image, "record 1 does not end in a letter A to D"},
      {"letterless", letterless, "record 3 does not end in a letter A to D"},
      {"empty", {}, "too short to hold a question count"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = folder / (c.name + ".ans");
    ASSERT_TRUE(console::WriteFileAtomically(file, c.bytes).empty());
    EXPECT_EQ(Korvabank({"dump", file.string()}), 1);
    EXPECT_EQ(out.str(), "");
    // Two lines are expected, first what is wrong in the file and then the verdict.
    EXPECT_EQ(err.str(), file.string() + ": " + c.problem + "\nkorvabank: " + file.string() +
                             " is not a question bank\n");
  }
  // A bank cut short is still a bank: dumped as far as it goes, with status 1.
  const fs::path cut = folder / "cut.ans";
  // Leaves out exactly the last 205 bytes, so 39 whole records remain under a count of 40.
  ASSERT_TRUE(
      console::WriteFileAtomically(cut, std::span<const uint8_t>(bank.data(), bank.size() - 205))
          .empty());
  EXPECT_EQ(Korvabank({"dump", cut.string()}), 1);
  const std::string dumped = out.str();
  // Each dumped question is one line, so the newlines give the number of rows.
  EXPECT_EQ(std::count(dumped.begin(), dumped.end(), '\n'), 39);
  EXPECT_EQ(err.str(), cut.string() + ": its count says 40 questions, but it holds only 39\n");
}

TEST_F(Command, AFileThatCannotBeReadIsToldWithTheSystemsReason) {
  // A folder with the name of a source: it exists, so the reason must differ from that for a
  // missing file.
  fs::create_directory(folder / "folder.tsv");
  struct Case {
    std::vector<std::string> args;
    std::string told;
  };
  const std::string missing = (folder / "missing.tsv").string();
  const std::string directory = (folder / "folder.tsv").string();
  const std::vector<Case> cases = {
      {{"check", missing}, missing + " cannot be read: No such file or directory"},
      {{"compile", missing, (folder / "out.ans").string()},
       missing + " cannot be read: No such file or directory"},
      {{"dump", directory}, directory + " cannot be read: Is a directory"},
      {{"check", "--strict", directory}, directory + " cannot be read: Is a directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    EXPECT_EQ(Korvabank(c.args), 1);
    EXPECT_EQ(err.str(), "korvabank: " + c.told + "\n");
  }
  // The compile with the missing source must not have created its output.
  EXPECT_FALSE(fs::exists(folder / "out.ans"));
}

// A disk that fails while a file is read (a bad sector): the file is named with the system's
// reason, and nothing is written.
TEST_F(Command, AReadThatFailsIsToldWithTheSystemsReason) {
  const std::string source = (folder / "bank.tsv").string();
  const std::string bank = (folder / "KORVALEN.ANS").string();
  Write(source, GoodRows());
  // Both files are made while reading still works; the faults come afterwards.
  ASSERT_EQ(Korvabank({"compile", source, bank}), 0) << err.str();
  // Kept to compare with at the end, as fresh works in the folder of this bank.
  const auto compiled = console::ReadFileBytes(bank);
  struct Case {
    std::vector<std::string> args;
    std::string unread;
  };
  const std::vector<Case> cases = {
      {{"check", source}, source},
      {{"compile", source, (folder / "out.ans").string()}, source},
      {{"dump", bank}, bank},
      {{"fresh", bank}, bank},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[0]);
    // Set anew for each command and cleared directly after it, so that the file reads of the test
    // itself are not hit.
    console::InjectFileFault(console::FileStep::kRead, EIO);
    EXPECT_EQ(Korvabank(c.args), 1);
    console::ClearFileFaults();
    EXPECT_EQ(err.str(), "korvabank: " + c.unread + " cannot be read: Input/output error\n");
    EXPECT_EQ(out.str(), "");
  }
  EXPECT_FALSE(fs::exists(folder / "out.ans"));
  // fresh would put these two files beside the bank; the failed read has to stop it before that.
  EXPECT_FALSE(fs::exists(folder / kOrderFile));
  EXPECT_FALSE(fs::exists(folder / kStateFile));
  EXPECT_EQ(console::ReadFileBytes(bank), compiled);
}

TEST_F(Command, WrongCommandLinesShowTheUsage) {
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{},
                                             {"compile", "a.tsv"},
                                             {"check"},
                                             {"check", "--strict"},
                                             {"dump"},
                                             {"build", "x"},
                                             {"--version", "x"}}) {
    // Status 2 is for a command line that makes no sense, as against 1 for a command that was
    // understood but failed.
    EXPECT_EQ(Korvabank(args), 2);
    EXPECT_TRUE(err.str().starts_with("usage: korvabank")) << err.str();
  }
}

// --- A game folder for a bank: korvabank fresh ---

std::vector<int> OrderOf(const std::vector<uint8_t>& bytes) {
  // The order file is a row of 32-bit floats, low byte first, each holding a question number.
  // Bytes left over after the last whole value are ignored.
  std::vector<int> order;
  for (size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    order.push_back(static_cast<int>(std::bit_cast<float>(console::ReadLe32(bytes.data() + i))));
  }
  return order;
}

// Takes a copy, since it sorts. True when the numbers are 1 to count, each once: 3, 1, 2 passes
// for a count of 3, while 1, 1, 2 fails at its second place, where 2 is expected.
bool IsPermutation(std::vector<int> order, int count) {
  std::sort(order.begin(), order.end());
  for (int i = 0; i < count; ++i) {
    // The length is tested before the access, so an order that is too short gives false instead of
    // a read past its end.
    if (static_cast<size_t>(i) >= order.size() || order[static_cast<size_t>(i)] != i + 1) {
      return false;
    }
  }
  // Refuses an order that has further values after a complete 1 to count.
  return order.size() == static_cast<size_t>(count);
}

class Fresh : public Command {
 protected:
  Fresh() {
    // The game's pictures and manual as an install holds them.
    fs::create_directory(installed);
    // Each file's text names the file, so a test can tell what was copied where.
    for (const char* name : kGameFiles) Write(installed / name, std::string("installed ") + name);
    fs::create_directory(own);
    // 45 questions rather than the minimum of 40, so an order made for the wrong number would be
    // noticed.
    Write(folder / "bank.tsv", GoodRows(45));
    if (Korvabank({"compile", (folder / "bank.tsv").string(), bank.string()}) != 0) {
      // ASSERT_EQ returns from the function it is in, which a constructor does not allow; a
      // failure is only recorded here.
      ADD_FAILURE() << err.str();
    }
  }
  // Hides Command's version to pass the folders searched for the pictures and the manual. The
  // first one does not exist, so each successful copy also shows that the search goes on to the
  // second.
  int Korvabank(const std::vector<std::string>& args) {
    out.str("");
    err.str("");
    return korvabank::Run(args, out, err, {folder / "no-install", installed});
  }
  // A missing file reads as no bytes, which differs from each content the tests expect.
  std::vector<uint8_t> Bytes(const fs::path& path) {
    return console::ReadFileBytes(path).value_or(std::vector<uint8_t>{});
  }

  // These initialisers run after the constructor of Command has set folder, and in this order, as
  // bank is built from own.
  fs::path installed = folder / "installed";
  fs::path own = folder / "own";
  fs::path bank = own / "KORVALEN.ANS";
};

TEST_F(Fresh, MakesTheFolderWholeAndTheFirstStartPlaysAtOnce) {
  // An old lower-case picture is replaced under its own name, as the game finds it.
  Write(own / "korvalen.opn", "old title");
  ASSERT_EQ(Korvabank({"fresh", bank.string()}), 0) << err.str();
  // 45 values, each question once.
  EXPECT_TRUE(IsPermutation(OrderOf(Bytes(own / "KORVALEN.QUE")), 45));
  // The word 1, low byte first: the game is to begin at the first place of the order.
  EXPECT_EQ(Bytes(own / "KORVALEN.CFG"), (std::vector<uint8_t>{1, 0}));
  EXPECT_EQ(ReadText(own / "KORVALEN.SCR"), "installed KORVALEN.SCR");
  EXPECT_EQ(ReadText(own / "korvalen.opn"), "installed KORVALEN.OPN");
  // Where file names are case-sensitive, a second picture under the capital name would leave two
  // in the folder.
  EXPECT_FALSE(fs::exists(own / "KORVALEN.OPN"));
  EXPECT_EQ(ReadText(own / "KORVADOC.TXT"), "installed KORVADOC.TXT");

  // The game resumes at position 1 of that order: no shuffle, not a click, the files unchanged.
  console::VirtualPlatform platform;
  console::Console con(platform);
  Game game(con, own);
  // The saved position must be read first, since PrepareQuestionOrder decides by it whether the
  // order still holds.
  ReadSavedPosition(game);
  // Taken before the call that could shuffle, for the comparison below.
  const auto order = Bytes(own / "KORVALEN.QUE");
  PrepareQuestionOrder(game);
  EXPECT_EQ(game.state.questionPosition, 1);
  // An empty log shows that the start made no sound at all.
  EXPECT_TRUE(platform.SpeakerLog().empty());
  EXPECT_EQ(Bytes(own / "KORVALEN.QUE"), order);
  EXPECT_EQ(Bytes(own / "KORVALEN.CFG"), (std::vector<uint8_t>{1, 0}));
}

TEST_F(Fresh, EveryNewFolderGetsAnOrderOfItsOwn) {
  // Each against the earlier ones, not in a std::set: GCC 12 warns falsely
  // (-Wstringop-overread) on ordering vectors of bytes in a Release build.
  std::vector<std::vector<uint8_t>> orders;
  for (int n = 0; n < 5; ++n) {
    // Each run finds the files of the one before and has to replace them. With 45 questions there
    // are about 1.2 x 10^56 orders, so two equal ones would point to a draw that repeats itself.
    ASSERT_EQ(Korvabank({"fresh", bank.string()}), 0) << err.str();
    const auto order = Bytes(own / "KORVALEN.QUE");
    for (const auto& earlier : orders) EXPECT_NE(order, earlier) << "order " << n;
    orders.push_back(order);
  }
}

TEST_F(Fresh, NamedOrderAndStateFiles) {
  ASSERT_EQ(
      Korvabank({"fresh", bank.string(), (folder / "a.que").string(), (folder / "a.cfg").string()}),
      0)
      << err.str();
  EXPECT_TRUE(IsPermutation(OrderOf(Bytes(folder / "a.que")), 45));
  EXPECT_EQ(Bytes(folder / "a.cfg"), (std::vector<uint8_t>{1, 0}));
  EXPECT_FALSE(fs::exists(own / "KORVALEN.QUE"));
  // Naming the order and state files moves those two alone; the pictures still go to the folder of
  // the bank.
  EXPECT_TRUE(fs::exists(own / "KORVALEN.SCR"));
}

// The state file's bytes after its first word are not the bank's: a fresh order sets the word
// alone, as the game's own saves do.
TEST_F(Fresh, AnExistingStateFileKeepsWhatFollowsItsFirstWord) {
  struct Case {
    std::vector<std::string> options;
    // The file before and after the run. Only the first two bytes change; a file of one byte or
    // none is too short for the word and becomes just the word.
    std::vector<uint8_t> before, after;
  };
  const std::vector<Case> cases = {
      {{}, {5, 0, 0xAA, 0xBB, 0, 0xCC}, {1, 0, 0xAA, 0xBB, 0, 0xCC}},
      {{"--shipped"}, {5, 0, 0xAA, 0xBB}, {0xFF, 0x7F, 0xAA, 0xBB}},
      {{}, {9}, {1, 0}},
      {{}, {}, {1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.before));
    ASSERT_TRUE(console::WriteFileAtomically(own / "KORVALEN.CFG", c.before).empty());
    std::vector<std::string> args = {"fresh"};
    // The options stand between the command and the bank.
    args.insert(args.end(), c.options.begin(), c.options.end());
    args.push_back(bank.string());
    ASSERT_EQ(Korvabank(args), 0) << err.str();
    EXPECT_EQ(Bytes(own / "KORVALEN.CFG"), c.after);
  }
}

// The files the build ships, for a folder copied by hand: the game draws the order itself.
TEST_F(Fresh, ShippedFilesLeaveTheDrawToTheGamesFirstStart) {
  // The bank in the game's own folder: nothing to copy, though no picture is there yet.
  const fs::path shipped = installed / "KORVALEN.ANS";
  // With the pictures gone, any attempt to copy them would fail; the command must succeed without
  // trying.
  for (const char* name : kGameFiles) fs::remove(installed / name);
  fs::copy_file(bank, shipped);
  ASSERT_EQ(
      Korvabank({"fresh", "--shipped", shipped.string(), (installed / "KORVALEN.QUE").string(),
                 (installed / "KORVALEN.CFG").string()}),
      0)
      << err.str();
  // --shipped writes the questions in their plain order, 1 to 45.
  std::vector<int> identity(45);
  for (int i = 0; i < 45; ++i) identity[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(OrderOf(Bytes(installed / "KORVALEN.QUE")), identity);
  // The word 32767 in place of a position. It lies beyond the 45 questions, and the game answers
  // it below by drawing a new order and going back to position 1.
  EXPECT_EQ(Bytes(installed / "KORVALEN.CFG"), (std::vector<uint8_t>{0xFF, 0x7F}));
  EXPECT_FALSE(fs::exists(installed / "KORVALEN.SCR"));

  console::VirtualPlatform platform;
  console::Console con(platform);
  Game game(con, installed);
  game.random.Pin(3);
  game.state.soundMode = SoundMode::kOff;
  ReadSavedPosition(game);
  PrepareQuestionOrder(game);
  EXPECT_EQ(game.state.questionPosition, 1);
  // The game has shuffled the order and saved it over the shipped one.
  EXPECT_NE(OrderOf(Bytes(installed / "KORVALEN.QUE")), identity);
  EXPECT_EQ(Bytes(installed / "KORVALEN.CFG"), (std::vector<uint8_t>{1, 0}));
  // Both files were written without an error, so the next start resumes this order.
  EXPECT_TRUE(game.saveFailures.empty());
}

TEST_F(Fresh, WithoutThePicturesNothingIsWritten) {
  // One missing file is enough to refuse the whole job.
  fs::remove(installed / "KORVADOC.TXT");
  EXPECT_EQ(Korvabank({"fresh", bank.string()}), 1);
  // The message names each folder that was searched.
  EXPECT_NE(err.str().find("were not found in " + (folder / "no-install").string() + " or " +
                           installed.string()),
            std::string::npos)
      << err.str();
  // The search comes before the first write, so not even the files that were found are copied.
  EXPECT_FALSE(fs::exists(own / "KORVALEN.QUE"));
  EXPECT_FALSE(fs::exists(own / "KORVALEN.CFG"));
  EXPECT_FALSE(fs::exists(own / "KORVALEN.SCR"));
}

TEST_F(Fresh, RefusesABankNoGameCanPlay) {
  const fs::path small = own / "SMALL.ANS";
  // Put together directly, because compile would refuse a source of 39 questions.
  ASSERT_TRUE(console::WriteFileAtomically(
                  small, BankBytes(ReadSource(GoodRows(39), "small.tsv").questions))
                  .empty());
  EXPECT_EQ(Korvabank({"fresh", small.string()}), 1);
  // fresh checks the size for itself, since a bank may come from elsewhere than compile.
  EXPECT_NE(err.str().find("holds 39 questions; the game plays banks of 40 to 600"),
            std::string::npos)
      << err.str();
  EXPECT_FALSE(fs::exists(own / "KORVALEN.QUE"));
  EXPECT_EQ(Korvabank({"fresh", (own / "missing.ans").string()}), 1);
  EXPECT_NE(err.str().find("cannot be read: No such file or directory"), std::string::npos)
      << err.str();
}

// An output that is an input (the bank, a source, a picture to be copied), another output, or no
// regular file is refused before anything is written: every file stays as it was.
TEST_F(Fresh, NoOutputDestroysAnInputOrAnotherOutput) {
  const fs::path tsv = folder / "bank.tsv";
  const std::string source = ReadText(tsv);
  const std::string bankBytes = ReadText(bank);
  // The target is relative to the link's own folder, so it leads to the bank beside it.
  fs::create_symlink("KORVALEN.ANS", own / "link.ANS");
  // A hard link has a path of its own and is no symbolic link to follow; only comparing the files
  // themselves shows that it is the bank.
  fs::create_hard_link(bank, own / "hard.ANS");
  // Opening a FIFO for writing waits until someone reads it, so a command that tried would hang
  // instead of failing.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0644), 0);
  fs::create_directory(folder / "dir");
  // Two output names that do not exist yet; no refused command may create them.
  const std::string que = (folder / "NEW.QUE").string();
  const std::string cfg = (folder / "NEW.CFG").string();
  // Among the installed files, so fresh reads it in order to copy it.
  const std::string picture = (installed / "KORVALEN.SCR").string();
  struct Refused {
    std::vector<std::string> args;
    // How the reason begins after "cannot be written: ". The path is added where the message has
    // to name the right file.
    std::string why;
  };
  const std::vector<Refused> cases = {
      {{"compile", tsv.string(), tsv.string()}, "it is the input " + tsv.string()},
      {{"compile", tsv.string(), (folder / "." / "bank.tsv").string()}, "it is the input"},
      {{"fresh", bank.string(), bank.string(), bank.string()}, "it is the input"},
      {{"fresh", bank.string(), (own / "link.ANS").string(), cfg}, "it is the input"},
      {{"fresh", bank.string(), (own / "hard.ANS").string(), cfg}, "it is the input"},
      {{"fresh", bank.string(), que, picture}, "it is the input " + picture},
      {{"fresh", bank.string(), que, que}, "it is also the output " + que},
      {{"fresh", bank.string(), que, (folder / "fifo").string()}, "it is not a regular file"},
      {{"compile", tsv.string(), (folder / "fifo").string()}, "it is not a regular file"},
      {{"compile", tsv.string(), (folder / "dir").string()}, std::strerror(EISDIR)},
  };
  // Run after every refused command, so that damage is reported with the case that did it and not
  // at the end.
  auto unchanged = [&] {
    EXPECT_EQ(ReadText(tsv), source);
    EXPECT_EQ(ReadText(bank), bankBytes);
    EXPECT_EQ(ReadText(picture), "installed KORVALEN.SCR");
    EXPECT_FALSE(fs::exists(que));
    EXPECT_FALSE(fs::exists(cfg));
    EXPECT_FALSE(fs::exists(own / "KORVALEN.QUE"));
    EXPECT_FALSE(fs::exists(own / "KORVALEN.CFG"));
    EXPECT_EQ(fs::status(folder / "fifo").type(), fs::file_type::fifo);
    EXPECT_TRUE(fs::is_directory(folder / "dir"));
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    EXPECT_EQ(Korvabank(c.args), 1);
    EXPECT_NE(err.str().find("cannot be written: " + c.why), std::string::npos) << err.str();
    // Promises the user what unchanged then checks on the disk.
    EXPECT_NE(err.str().find("; nothing was written\n"), std::string::npos) << err.str();
    unchanged();
  }
  // The link itself must remain, neither followed and overwritten nor replaced by a plain file.
  EXPECT_TRUE(fs::is_symlink(own / "link.ANS"));
  // A picture's place in the folder that holds something else: not even the order is written.
  ASSERT_EQ(::mkfifo((own / "KORVALEN.SCR").c_str(), 0644), 0);
  // With no outputs named, the order and state files would go beside the bank. The picture's place
  // is checked before they are written, though the pictures are only copied along.
  EXPECT_EQ(Korvabank({"fresh", bank.string()}), 1);
  EXPECT_NE(err.str().find((own / "KORVALEN.SCR").string() +
                           " cannot be written: it is not a regular file"),
            std::string::npos)
      << err.str();
  unchanged();
}

TEST(ShippedFiles, TheGameFolderHoldsTheStarterBank) {
  const fs::path dir(KORVALEN_GAME_DIR);
  // The built data files are optional for a test run, so their absence skips the test and does not
  // fail it.
  if (!fs::exists(dir / "KORVALEN.ANS")) GTEST_SKIP() << "the data files are not built";
  const Source source = ReadSource(ReadText(kStarterBank), "questions.tsv");
  // Compares byte for byte with a fresh compile of the source, so a built bank that is out of date
  // shows up.
  EXPECT_EQ(*console::ReadFileBytes(dir / "KORVALEN.ANS"), BankBytes(source.questions));
  // A start of the game may rewrite these two, so only their presence is checked.
  EXPECT_TRUE(fs::exists(dir / "KORVALEN.QUE"));
  EXPECT_TRUE(fs::exists(dir / "KORVALEN.CFG"));
}

}  // namespace
}  // namespace korvalen::korvabank
