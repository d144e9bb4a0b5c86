// SPDX-License-Identifier: GPL-3.0-or-later
#include "giveaway_notes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <set>

#include "console/cp437.h"

namespace korvalen::korvabank {

namespace {

constexpr const char* kLetters = "ABCD";

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A letter or digit of a word; the code page 437 letters with accents (0x80-0xA5, 0xE1) count too.
bool IsWordByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::isalnum(byte) || (byte >= 0x80 && byte <= 0xA5) || byte == 0xE1;
}

char LowerByte(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The words of a text in small letters, punctuation dropped: "St. Louis's" is "st", "louis", "s".
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string current;
  for (char c : text) {
    if (IsWordByte(c)) {
      current += LowerByte(c);
    } else if (!current.empty()) {
      words.push_back(current);
      current.clear();
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

// The numbers a text holds, as written ("1,000" is 1000; "4-2" holds 4 and 2).
std::set<std::string> Numbers(const std::string& text) {
  std::set<std::string> numbers;
  std::string current;
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    if (IsDigit(c)) {
      current += c;
    } else if (c == ',' && !current.empty() && i + 1 < text.size() && IsDigit(text[i + 1])) {
      continue;  // a thousands separator
    } else if (!current.empty()) {
      numbers.insert(current);
      current.clear();
    }
  }
  return numbers;
}

bool ContainsRun(const std::vector<std::string>& haystack, const std::vector<std::string>& run) {
  if (run.empty() || run.size() > haystack.size()) return false;
  return std::search(haystack.begin(), haystack.end(), run.begin(), run.end()) != haystack.end();
}

std::string QuestionText(const BankQuestion& question) {
  std::string text;
  for (const auto& line : question.questionLines) text += line + ' ';
  return text;
}

// An answer is a number when it starts with one: "1966", "11", "42 km", "4-2", "$1 million"; "Pele
// 1966" is a name.
bool IsNumberLike(const std::string& answer) {
  for (char c : answer) {
    if (IsWordByte(c)) return IsDigit(c);
  }
  return false;
}

// A right answer that could tell itself from another row: two words or more between blanks, one
// of them with a letter, so a name or a number with its unit ("Lord's" and "4-2" are one word).
bool CanTellAcrossRows(const std::string& answer) {
  int words = 0;
  bool letter = false;
  bool inWord = false;
  for (char c : answer) {
    if (c == ' ') {
      inWord = false;
      continue;
    }
    if (!inWord) ++words;
    inWord = true;
    if (IsWordByte(c) && !IsDigit(c)) letter = true;
  }
  return words >= 2 && letter;
}

std::string Trimmed(const std::string& text) {
  const auto end = text.find_last_not_of(' ');
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The notes of the rows that tell another row's right answer, by the teller's index.
std::vector<std::vector<std::string>> CrossRowReasons(const std::vector<BankQuestion>& questions) {
  struct Row {
    std::vector<std::string> question;
    std::array<std::vector<std::string>, 4> answers;
  };
  std::vector<Row> rows;
  rows.reserve(questions.size());
  for (const auto& question : questions) {
    Row row{Words(QuestionText(question)), {}};
    for (size_t a = 0; a < 4; ++a) row.answers[a] = Words(question.answerTexts[a]);
    rows.push_back(std::move(row));
  }
  std::vector<std::vector<std::string>> reasons(questions.size());
  for (size_t told = 0; told < questions.size(); ++told) {
    const auto right = static_cast<size_t>(questions[told].answerLetter - 'A');
    if (right >= 4) continue;
    if (!CanTellAcrossRows(questions[told].answerTexts[right])) continue;
    const auto& answer = rows[told].answers[right];
    const std::string what = "line " + std::to_string(questions[told].line) + "'s answer \"" +
                             console::Cp437ToUtf8(Trimmed(questions[told].answerTexts[right])) +
                             "\" stands word for word in ";
    for (size_t teller = 0; teller < questions.size(); ++teller) {
      if (teller == told) continue;
      if (ContainsRun(rows[teller].question, answer)) {
        reasons[teller].push_back(what + "the question");
        continue;
      }
      for (size_t a = 0; a < 4; ++a) {
        // The same name offered again tells nothing; a label that holds it and more does.
        if (rows[teller].answers[a].size() > answer.size() &&
            ContainsRun(rows[teller].answers[a], answer)) {
          reasons[teller].push_back(what + "answer " + kLetters[a]);
          break;
        }
      }
    }
  }
  return reasons;
}

}  // namespace

std::vector<Finding> GiveAwayNotes(const std::vector<BankQuestion>& questions,
                                   const std::string& fileName) {
  std::vector<Finding> notes;
  const auto crossRow = CrossRowReasons(questions);
  for (size_t q = 0; q < questions.size(); ++q) {
    const auto& question = questions[q];
    auto note = [&](const std::string& reason) {
      notes.push_back({fileName, question.line, "note: " + reason});
    };
    const std::string text = QuestionText(question);
    const auto questionWords = Words(text);

    for (size_t a = 0; a < 4; ++a) {
      if (ContainsRun(questionWords, Words(question.answerTexts[a]))) {
        note(std::string("answer ") + kLetters[a] + " stands word for word in the question");
        break;
      }
    }

    for (const auto& number : Numbers(text)) {
      std::vector<size_t> holders;
      for (size_t a = 0; a < 4; ++a) {
        if (Numbers(question.answerTexts[a]).contains(number)) holders.push_back(a);
      }
      if (holders.size() == 1) {
        note("the question's " + number + " stands in answer " + kLetters[holders[0]] + " alone");
        break;
      }
    }

    std::array<bool, 4> numberLike{};
    for (size_t a = 0; a < 4; ++a) numberLike[a] = IsNumberLike(question.answerTexts[a]);
    const auto numberCount = std::count(numberLike.begin(), numberLike.end(), true);
    if (numberCount == 1 || numberCount == 3) {
      const bool odd = numberCount == 1;  // the one answer whose kind is the odd one out
      const auto at = static_cast<size_t>(std::find(numberLike.begin(), numberLike.end(), odd) -
                                          numberLike.begin());
      note(std::string("answer ") + kLetters[at] +
           (odd ? " is a number among names" : " is a name among numbers"));
    }

    for (const auto& reason : crossRow[q]) note(reason);
  }
  return notes;
}

}  // namespace korvalen::korvabank
