// SPDX-License-Identifier: GPL-3.0-or-later
#include "giveaway_notes.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace korvalen::korvabank
