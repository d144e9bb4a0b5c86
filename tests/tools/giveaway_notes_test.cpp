// SPDX-License-Identifier: GPL-3.0-or-later
#include "giveaway_notes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace korvalen::korvabank {
namespace {

struct NoteCase {
  std::string row;  // question, answers A-D, letter, category, fact
  std::vector<std::string> notes;
};

std::vector<std::string> NotesOf(const std::string& row) {
  const Source source = ReadSource(row + "\n", "q.tsv", true);
  EXPECT_EQ(source.questions.size(), 1u) << source.findings.front().Text();
  std::vector<std::string> texts;
  for (const auto& note : GiveAwayNotes(source.questions, "q.tsv")) texts.push_back(note.Text());
  return texts;
}

TEST(GiveAwayNotes, PointAtTheMechanicalSigns) {
  const std::vector<NoteCase> cases = {
      // Nothing to see: a fair question.
      {"Who won the 1966 World Cup?\tEngland\tBrazil\tItaly\tUruguay\tA\tfootball\tx", {}},
      // The answer stands in its question, whole words only and in any case.
      {"Which Europe team won the Ryder Cup?\tUSA\tEurope\tAsia\tWorld\tB\tgolf\tx",
       {"q.tsv:1: note: answer B stands word for word in the question"}},
      {"Who owns the New York Mets?\tMets\tMetsger\tYankees\tOrioles\tA\tbaseball\tx",
       {"q.tsv:1: note: answer A stands word for word in the question"}},
      {"Who won in Brazilian colours?\tBrazil\tItaly\tChile\tPeru\tA\tfootball\tx", {}},
      // A number of the question held by one answer alone.
      {"Who scored 3 goals in the 1966 final?\tHurst\tPele 1966\tMuller\tEusebio\tA\tfootball\tx",
       {"q.tsv:1: note: the question's 1966 stands in answer B alone"}},
      {"Which year after 1,000 days?\t1000 days\t999\t998\t997\tA\tfootball\tx",
       {"q.tsv:1: note: the question's 1000 stands in answer A alone"}},
      // A number held by two answers is no sign.
      {"Which 1966 side won?\tEngland 1966\tGermany 1966\tItaly\tBrazil\tA\tfootball\tx", {}},
      // One answer of another kind.
      {"When did England last win?\t1966\t1970\t1974\tNever\tD\tfootball\tx",
       {"q.tsv:1: note: answer D is a name among numbers"}},
      {"Who won the World Cup?\tEngland\tBrazil\t11\tItaly\tA\tfootball\tx",
       {"q.tsv:1: note: answer C is a number among names"}},
      {"How long is a marathon?\t42 km\t40 km\t26 miles\t30 km\tA\tathletics\tx", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(NotesOf(c.row), c.notes) << c.row;
}

TEST(GiveAwayNotes, EachKindOnceAQuestion) {
  EXPECT_EQ(
      NotesOf("Who won in 1966 and 1970 and in Brazil?\t1966 Brazil\tBrazil\tItaly\t"
              "Spain\tA\tfootball\tx"),
      (std::vector<std::string>{"q.tsv:1: note: answer B stands word for word in the question",
                                "q.tsv:1: note: the question's 1966 stands in answer A alone",
                                "q.tsv:1: note: answer A is a number among names"}));
}

struct CrossRowCase {
  std::vector<std::string> rows;  // lines 1, 2, ... of the source
  std::vector<std::string> notes;
};

std::vector<std::string> NotesOfRows(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows) text += row + "\n";
  const Source source = ReadSource(text, "q.tsv", true);
  EXPECT_EQ(source.questions.size(), rows.size());
  std::vector<std::string> texts;
  for (const auto& note : GiveAwayNotes(source.questions, "q.tsv")) texts.push_back(note.Text());
  return texts;
}

TEST(GiveAwayNotes, OneRowTellingAnotherRowsAnswer) {
  const std::string hurst =
      "Who scored a hat-trick in the 1966 final?\tBobby Charlton\tGeoff Hurst\tRoger Hunt\t"
      "Martin Peters\tB\tfootball\tx";
  const std::vector<CrossRowCase> cases = {
      // The answer in another row's question, in any case; the note sits on the row that tells.
      {{hurst, "Which club did geoff hurst join in 1972?\tStoke\tLeeds\tFulham\tBury\tA\tf\tx"},
       {"q.tsv:2: note: line 1's answer \"Geoff Hurst\" stands word for word in the question"}},
      // Offered again as a choice it tells nothing ...
      {{hurst, "Who won the Ballon d'Or?\tGeoff Hurst\tEusebio\tLaw\tBest\tB\tf\tx"}, {}},
      // ... but a label that holds it and more does.
      {{"Which city hosted the 1984 Games?\tSeoul\tMoscow\tLos Angeles\tRome\tC\to\tx",
        "Where did Lewis win four golds?\tSeoul 1988\tLos Angeles 1984\tRome\tTokyo\tB\to\tx"},
       {"q.tsv:2: note: line 1's answer \"Los Angeles\" stands word for word in answer B"}},
      // A number with its unit counts; whole words only.
      {{"How many laps make up the race?\t500 laps\t200 laps\t100 laps\t800 laps\tB\tm\tx",
        "Which race runs over 200 laps?\tIndy 500\tLe Mans\tMonaco\tSpa\tA\tm\tx",
        "Which race runs over 1200 laps?\tIndy 500\tLe Mans\tMonaco\tSpa\tA\tm\tx"},
       {"q.tsv:2: note: line 1's answer \"200 laps\" stands word for word in the question"}},
      // One word, a bare year, a score: too common to be signs.
      {{"Where was the 1966 final played?\tHampden\tWembley\tIbrox\tAnfield\tB\tf\tx",
        "When did England win?\t1962\t1966\t1970\t1974\tB\tf\tx",
        "What was the 1966 final's score?\t4-2\t3-1\t2-0\t1-0\tA\tf\tx",
        "Which is the home of cricket?\tThe Oval\tLord's\tEdgbaston\tHeadingley\tB\tc\tx",
        "Won at Wembley in 1966 by 4-2?\tEngland\tItaly\tSpain\tChile\tA\tf\tx",
        "Who owns Lord's?\tMCC\tICC\tECB\tFA\tA\tc\tx"},
       {}},
      // Each row it tells earns its own note.
      {{hurst,
        "Who scored England's last goal of 1966?\tRoger Hunt\tMartin Peters\tGeoff Hurst\t"
        "Jack Charlton\tC\tfootball\tx",
        "Did Geoff Hurst play cricket?\tYes\tNo\tOnce\tTwice\tA\tf\tx"},
       {"q.tsv:3: note: line 1's answer \"Geoff Hurst\" stands word for word in the question",
        "q.tsv:3: note: line 2's answer \"Geoff Hurst\" stands word for word in the question"}},
  };
  for (const auto& c : cases) EXPECT_EQ(NotesOfRows(c.rows), c.notes) << c.rows.front();
}

TEST(GiveAwayNotes, ACrossRowNoteNeverFailsTheCheck) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("giveaway-notes-" + std::to_string(::getpid()) + ".tsv");
  {
    std::ofstream file(path);
    file << "Who hosted in 1984?\tSeoul\tLos Angeles\tRome\tTokyo\tB\tolympic games\tLA.\n"
            "Which Los Angeles club plays baseball?\tDodgers\tMets\tCubs\tReds\tA\tbaseball\tLA.\n";
    // A game draws 40 questions, so the bank needs as many.
    for (int i = 0; i < 38; ++i) {
      file << "Which is answer " << i << "?\tThis\tThat\tOther\tNone\tA\tfiller\tx.\n";
    }
  }
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(korvabank::Run({"check", "--strict", path.string()}, out, err), 0) << err.str();
  EXPECT_NE(out.str().find(
                ":2: note: line 1's answer \"Los Angeles\" stands word for word in the question"),
            std::string::npos)
      << out.str();
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace korvalen::korvabank
