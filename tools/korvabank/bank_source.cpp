// SPDX-License-Identifier: GPL-3.0-or-later
#include "bank_source.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <map>
#include <sstream>

#include "console/cp437.h"
#include "files/files.h"
#include "files/output_files.h"
#include "fresh_folder.h"
#include "game/core/game_state.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_file.h"
#include "giveaway_notes.h"

namespace korvalen::korvabank {

namespace {

// Converts between a tab-separated UTF-8 source and the binary question bank, and reports what
// keeps a source from becoming a bank. Run picks the command. Compile and Check send a file's text
// through ReadSource, which sorts rows into questions and findings, and Compile goes on to
// BankBytes only when there are no findings. Dump goes the other way, through ReadBank and
// DumpSource. Texts are held in code page 437 padded to fixed widths between the two ends, so
// widths are counted in bytes and UTF-8 appears only at the source side.
constexpr const char* kLetters = "ABCD";
// Indexed like answerTexts, so entry a names the answer taken from source column 1 + a.
constexpr const char* kAnswerNames[4] = {"answer A", "answer B", "answer C", "answer D"};

// Takes off blanks only, at both ends; a text of nothing but blanks comes back empty, which is how
// ReadSource recognises an empty column.
std::string Trimmed(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == ' ') ++begin;
  while (end > begin && text[end - 1] == ' ') --end;
  return std::string(text.substr(begin, end - begin));
}

// Trailing blanks and zero bytes go: both pad a field of a question file.
std::string Unpadded(std::string_view text) {
  // Both ends are stripped of blanks and zero bytes alike, in any mixture; those between words
  // stay.
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && (text[begin] == ' ' || text[begin] == '\0')) ++begin;
  while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  return std::string(text.substr(begin, end - begin));
}

// Folds the ASCII capitals only. Bytes above 0x7F pass unchanged, so texts that differ in the case
// of an accented letter still count as different.
std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

// Empty parts are kept: n separators give n + 1 parts, and an empty text gives one empty part. The
// column count in ReadSource relies on this, as "a", tab, tab, "b" must be three columns; callers
// that split into words skip the empty parts themselves.
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t at = text.find(separator, start);
    parts.emplace_back(text.substr(start, at == std::string_view::npos ? at : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

std::string CodePoint(char32_t c) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "U+%04X", static_cast<unsigned>(c));
  // A control character is named by its number alone, before any glyph is built, so that it never
  // reaches the terminal. 0x07 gives "the control character U+0007".
  if (c < 0x20 || c == 0x7F) return std::string("the control character ") + hex;
  std::string glyph;
  console::AppendUtf8(glyph, c);
  return "the character \"" + glyph + "\" (" + hex + ")";
}

// The field in code page 437, or the reason it has no such form.
std::optional<std::string> ToCp437(std::string_view utf8, std::string& problem) {
  // Stops at the first character without a form and sets problem only then. An empty field
  // converts to an empty string, not to nothing, so callers must test for emptiness separately.
  std::string out;
  for (char32_t c : console::DecodeUtf8(utf8)) {
    const auto byte = console::UnicodeToCp437(c);
    if (!byte) {
      problem = CodePoint(c) + " has no code page 437 form";
      return std::nullopt;
    }
    out += static_cast<char>(*byte);
  }
  return out;
}

// The question's words, each once, single blanks between them: how duplicates are recognised.
std::string QuestionKey(const std::array<std::string, 3>& lines) {
  // Works on words rather than whole lines, so neither the padding nor the places where the lines
  // break affect the key. "What  IS" and "what is" both give "what is".
  std::string key;
  for (const auto& line : lines) {
    for (const auto& word : Split(line, ' ')) {
      if (word.empty()) continue;
      if (!key.empty()) key += ' ';
      key += word;
    }
  }
  return Lower(key);
}

std::string Utf8Of(std::string_view cp437) {
  return console::Cp437ToUtf8(cp437);
}

}  // namespace

// Line numbers start at 1, which leaves 0 free for findings about the whole file; those are
// printed without a number.
std::string Finding::Text() const {
  return line > 0 ? file + ":" + std::to_string(line) + ": " + reason : file + ": " + reason;
}

// Fills lines greedily and never splits a word, so a single word wider than a line is refused at
// once. With 30 characters on the line, a word of 5 still fits (30 + 1 + 5 = 36), while one of 6
// starts the next line.
std::optional<std::array<std::string, 3>> WrapQuestion(std::string_view cp437) {
  std::vector<std::string> lines;
  std::string current;
  for (const auto& word : Split(cp437, ' ')) {
    if (word.empty()) continue;
    if (word.size() > static_cast<size_t>(kQuestionLineWidth)) return std::nullopt;
    if (current.empty()) {
      current = word;
    } else if (current.size() + 1 + word.size() <= static_cast<size_t>(kQuestionLineWidth)) {
      current += ' ' + word;
    } else {
      lines.push_back(current);
      current = word;
    }
  }
  // The loop stores a line only when the next word overflows it, so the last line is still waiting
  // here.
  if (!current.empty()) lines.push_back(current);
  // The total length does not decide this. Four words of 20 characters take 83 with their blanks,
  // less than the 108 of three lines, but no two share a line, so they need four and are refused.
  if (lines.empty() || lines.size() > 3) return std::nullopt;
  std::array<std::string, 3> out;
  for (size_t i = 0; i < 3; ++i) {
    out[i] = i < lines.size() ? lines[i] : "";
    // Unused lines are padded too, so all three have the full width the record needs.
    out[i].resize(kQuestionLineWidth, ' ');
  }
  return out;
}

Source ReadSource(std::string_view text, const std::string& fileName, bool strict) {
  Source source;
  // A byte-order mark some editors put at the start of a UTF-8 file.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::map<std::string, int> seen;  // question key -> the line it was first on
  // A newline at the end of the text leaves one empty last part, which is skipped below like any
  // other empty line. Skipped lines still count, so the numbers match those in an editor.
  const auto lines = Split(text, '\n');
  for (size_t index = 0; index < lines.size(); ++index) {
    const int lineNumber = static_cast<int>(index) + 1;
    std::string line = lines[index];
    if (!line.empty() && line.back() == '\r') line.pop_back();  // written on DOS or Windows
    if (Trimmed(line).empty() || line.starts_with('#')) continue;

    // Reasons are gathered for the whole row, so the writer sees all its faults in one run. Only
    // bad UTF-8 and a wrong number of columns end a row early, because its fields cannot be told
    // apart or read then.
    std::vector<std::string> reasons;
    auto refuse = [&](std::string reason) { reasons.push_back(std::move(reason)); };
    bool valid = true;
    // Decoded here just for the flag; the later conversions do not ask for it and depend on this
    // check having been made.
    console::DecodeUtf8(line, &valid);
    if (!valid) {
      source.findings.push_back({fileName, lineNumber, "the line is not valid UTF-8"});
      continue;
    }
    const auto columns = Split(line, '\t');
    // Six columns reach as far as the letter, so columns 0 to 5 can be read below without further
    // checks. A trailing tab counts as one more, empty column.
    if (columns.size() < 6 || columns.size() > 8) {
      source.findings.push_back(
          {fileName, lineNumber,
           "expected 8 tab-separated columns (question, answers A to D, letter, category, fact), "
           "found " +
               std::to_string(columns.size())});
      continue;
    }

    BankQuestion question;
    question.line = lineNumber;
    std::string problem;

    const std::string questionText = Trimmed(columns[0]);
    // Stays empty unless the question both converts and fits. The search for duplicates further
    // down uses that as its condition.
    std::optional<std::array<std::string, 3>> wrapped;
    if (questionText.empty()) {
      refuse("the question is empty");
    } else if (auto cp437 = ToCp437(questionText, problem); !cp437) {
      refuse("the question: " + problem);
    } else if (wrapped = WrapQuestion(*cp437); !wrapped) {
      refuse("the question does not fit in three lines of 36 characters");
    } else {
      question.questionLines = *wrapped;
    }

    // Marks the answers that were stored. Without it two refused answers, both left unfilled in
    // the record, would also be reported as the same.
    std::array<bool, 4> answerGood{};
    for (size_t a = 0; a < 4; ++a) {
      const std::string answer = Trimmed(columns[1 + a]);
      // Converted before it is measured, since the width counts code page 437 bytes: an accented
      // letter of two UTF-8 bytes takes one place.
      const auto cp437 = ToCp437(answer, problem);
      if (answer.empty()) {
        refuse(std::string(kAnswerNames[a]) + " is empty");
      } else if (!cp437) {
        refuse(std::string(kAnswerNames[a]) + ": " + problem);
      } else if (cp437->size() > static_cast<size_t>(kAnswerWidth)) {
        refuse(std::string(kAnswerNames[a]) + " is " + std::to_string(cp437->size()) +
               " characters long; at most 24 fit");
      } else {
        question.answerTexts[a] = *cp437;
        question.answerTexts[a].resize(kAnswerWidth, ' ');
        answerGood[a] = true;
      }
    }
    // Two answers alike make a question that cannot be answered fairly.
    for (size_t a = 0; a < 4; ++a) {
      // Starting at a + 1 compares each of the six pairs once. Both texts are already padded to
      // the same width, so plain equality is enough after the case is folded.
      for (size_t b = a + 1; b < 4; ++b) {
        if (answerGood[a] && answerGood[b] &&
            Lower(question.answerTexts[a]) == Lower(question.answerTexts[b])) {
          refuse(std::string("answers ") + kLetters[a] + " and " + kLetters[b] + " are the same");
        }
      }
    }

    const std::string letter = Trimmed(columns[5]);
    if (letter.size() == 1 && letter[0] >= 'A' && letter[0] <= 'D') {
      question.answerLetter = letter[0];
    } else if (letter.size() == 1 && letter[0] >= 'a' && letter[0] <= 'd') {
      // The game's record holds the capital.
      question.answerLetter = static_cast<char>(letter[0] - 'a' + 'A');
    } else {
      refuse("the letter is \"" + letter + "\"; it must be A, B, C or D");
    }

    // A missing column and an empty one are treated alike, and only a strict reading refuses
    // either.
    question.category = columns.size() > 6 ? Trimmed(columns[6]) : "";
    question.fact = columns.size() > 7 ? Trimmed(columns[7]) : "";
    if (strict && question.category.empty()) refuse("the row has no category");
    if (strict && question.fact.empty()) refuse("the row has no fact");

    if (wrapped) {
      const std::string key = QuestionKey(*wrapped);
      if (auto it = seen.find(key); it != seen.end()) {
        refuse("the question is already in the bank (line " + std::to_string(it->second) + ")");
      } else {
        seen.emplace(key, lineNumber);
      }
    }

    if (reasons.empty()) {
      source.questions.push_back(question);
    } else {
      // Each reason becomes its own finding, so the number of findings can exceed the number of
      // bad rows.
      for (auto& reason : reasons) source.findings.push_back({fileName, lineNumber, reason});
    }
  }

  // The game plays only banks that fit its order and last a whole game.
  const auto count = static_cast<int>(source.questions.size());
  // Told only when nothing else is wrong, since refused rows lower the count and the shortage may
  // go away once they are mended. Too many accepted questions are reported in either case.
  if (source.findings.empty() && count < kQuestionsPerGame) {
    source.findings.push_back({fileName, 0,
                               "the bank holds " + std::to_string(count) +
                                   " questions; a game needs at least " +
                                   std::to_string(kQuestionsPerGame)});
  }
  if (count > kMaxQuestions) {
    source.findings.push_back({fileName, 0,
                               "the bank holds " + std::to_string(count) +
                                   " questions; the game takes at most " +
                                   std::to_string(kMaxQuestions)});
  }
  return source;
}

// The count is written as it stands, without a check. Compile calls this only for a source without
// findings, which keeps the number within the game's limits.
std::vector<uint8_t> BankBytes(const std::vector<BankQuestion>& questions) {
  std::vector<uint8_t> out;
  out.reserve(kCountSize + questions.size() * kRecordSize);
  question_file::AppendCount(out, static_cast<int>(questions.size()));
  for (const auto& q : questions) question_file::AppendRecord(out, q);
  return out;
}

Bank ReadBank(std::span<const uint8_t> bytes, const std::string& fileName) {
  Bank bank;
  // No bank at all: what is wrong, and no records.
  auto noBank = [&fileName](const std::string& problem) {
    Bank none;
    none.problems.push_back(fileName + ": " + problem);
    none.isBank = false;
    return none;
  };
  const std::optional<int16_t> read = question_file::ReadCount(bytes);
  if (!read) return noBank("too short to hold a question count");
  const int16_t count = *read;
  // The count is a signed 16-bit number, so the bytes FF FF read as -1 and are refused here,
  // before the count is converted to an unsigned type.
  if (count < 0) return noBank("the question count reads " + std::to_string(count));
  if (count == 0) return noBank("the question count reads 0");
  if (count > kMaxQuestions) {
    return noBank("the question count reads " + std::to_string(count) + "; a bank holds at most " +
                  std::to_string(kMaxQuestions));
  }
  const uint64_t records = question_file::RecordsHeld(bytes.size());
  // A shortage is a problem but not the end: with a count of 100 and 40 records held, the problem
  // is noted, 40 questions are read and isBank stays true.
  if (records < static_cast<uint64_t>(count)) {
    bank.problems.push_back(fileName + ": its count says " + std::to_string(count) +
                            " questions, but it holds only " + std::to_string(records));
  }
  // The smaller number wins both ways. Records beyond the count are ignored without a problem, and
  // none beyond the end of the file is asked for, so the result of ReadRecord can be used without
  // a test.
  const int taken = static_cast<int>(std::min(records, static_cast<uint64_t>(count)));
  for (int r = 1; r <= taken; ++r) {
    BankQuestion q;
    // Assigns the record part alone; category and fact stay empty and line stays 0, which marks a
    // question that came from a bank.
    static_cast<QuestionRecord&>(q) =
        *question_file::ReadRecord(bytes.subspan(question_file::RecordOffset(r)));
    // Every record of a bank ends in its letter; a file whose records do not is something else.
    if (std::string_view("ABCDabcd").find(q.answerLetter) == std::string_view::npos) {
      return noBank("record " + std::to_string(r) + " does not end in a letter A to D");
    }
    bank.questions.push_back(q);
  }
  return bank;
}

std::string DumpSource(const std::vector<BankQuestion>& questions) {
  std::string out;
  for (const auto& q : questions) {
    std::string question;
    // Joins the lines with one blank each, undoing the wrap, and passes over blank lines so that a
    // short question gets no extra blanks at its end.
    for (const auto& line : q.questionLines) {
      const std::string text = Unpadded(line);
      if (text.empty()) continue;
      if (!question.empty()) question += ' ';
      question += text;
    }
    // A row that starts with # is a comment; the blank before such a question is trimmed again
    // when the dump is read.
    if (question.starts_with('#')) question.insert(0, 1, ' ');
    out += Utf8Of(question);
    for (const auto& answer : q.answerTexts) out += '\t' + Utf8Of(Unpadded(answer));
    out += '\t' + Utf8Of(std::string(1, q.answerLetter));
    // Two tabs add the empty category and fact, which brings the row to the full eight columns.
    out += "\t\t\n";
  }
  return out;
}

Statistics Gather(const std::vector<BankQuestion>& questions) {
  Statistics s;
  s.count = static_cast<int>(questions.size());
  for (const auto& q : questions) {
    ++s.perCategory[q.category];
    // The range test guards the array index. Small letters would go uncounted, but ReadSource has
    // already turned them into capitals.
    if (q.answerLetter >= 'A' && q.answerLetter <= 'D') ++s.perLetter[q.answerLetter - 'A'];
  }
  return s;
}

std::string StatisticsText(const Statistics& s) {
  std::ostringstream out;
  out << s.count << " questions\n";
  out << "Questions per category:\n";
  // The map is sorted by name, so rows without a category, under the empty key, come first as
  // "(none)".
  for (const auto& [category, n] : s.perCategory) {
    char row[96];
    std::snprintf(row, sizeof row, "  %-24s %4d\n", category.empty() ? "(none)" : category.c_str(),
                  n);
    out << row;
  }
  out << "Share of each letter:\n";
  for (size_t i = 0; i < 4; ++i) {
    char row[64];
    // A source with no accepted question has a count of 0, and the shares are then shown as 0.0
    // instead of dividing by it. Five of 20 give 25.0.
    const double share = s.count > 0 ? 100.0 * s.perLetter[i] / s.count : 0.0;
    std::snprintf(row, sizeof row, "  %c %4d  %5.1f %%\n", kLetters[i], s.perLetter[i], share);
    out << row;
  }
  return out.str();
}

namespace {

constexpr const char* kUsage =
    "usage: korvabank compile SRC.tsv OUT.ANS   the question file from a source\n"
    "       korvabank dump IN.ANS               a question file back to a source, on stdout\n"
    "       korvabank check [--strict] SRC.tsv  the findings and statistics of a source\n"
    "       korvabank fresh [--shipped] IN.ANS [OUT.QUE OUT.CFG]\n"
    "                                           a game folder for the bank: a new order, the\n"
    "                                           state at its start, the pictures and the manual\n"
    "       korvabank -h | --help | -V | --version\n";

// The whole file; when it cannot be read, the system's reason is told and there is nothing.
std::optional<std::vector<uint8_t>> ReadBytes(const std::string& path, std::ostream& err) {
  std::string why;
  auto bytes = console::ReadFileBytes(path, &why);
  if (!bytes) err << "korvabank: " << path << " cannot be read: " << why << "\n";
  return bytes;
}

std::optional<std::string> ReadText(const std::string& path, std::ostream& err) {
  const auto bytes = ReadBytes(path, err);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

// Before anything is read or written: no output may destroy an input or another output.
bool OutputsUsable(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                   std::ostream& err) {
  const std::string problem = console::OutputsProblem(inputs, outputs);
  if (problem.empty()) return true;
  err << "korvabank: " << problem << "; nothing was written\n";
  return false;
}

bool Write(const std::string& path, std::span<const uint8_t> bytes, std::ostream& err) {
  const std::string why = console::WriteFileAtomically(path, bytes);
  if (why.empty()) return true;
  err << "korvabank: " << path << " cannot be written: " << why << "\n";
  return false;
}

void Report(const std::vector<Finding>& findings, std::ostream& err) {
  for (const auto& f : findings) err << f.Text() << "\n";
}

int Compile(const std::string& sourcePath, const std::string& outPath, std::ostream& out,
            std::ostream& err) {
  if (!OutputsUsable({sourcePath}, {outPath}, err)) return 1;
  const auto text = ReadText(sourcePath, err);
  if (!text) return 1;
  const Source source = ReadSource(*text, sourcePath);
  // One finding is enough to stop: a bank is never written from just the good rows, and an
  // existing output file stays as it was.
  if (!source.findings.empty()) {
    Report(source.findings, err);
    err << "korvabank: " << outPath << " not written: " << source.findings.size()
        << (source.findings.size() == 1 ? " finding\n" : " findings\n");
    return 1;
  }
  if (!Write(outPath, BankBytes(source.questions), err)) return 1;
  out << outPath << ": " << source.questions.size() << " questions\n";
  return 0;
}

int Dump(const std::string& bankPath, std::ostream& out, std::ostream& err) {
  const auto bytes = ReadBytes(bankPath, err);
  if (!bytes) return 1;
  const Bank bank = ReadBank(*bytes, bankPath);
  // A file that is no bank at all gives no rows: nothing of it reaches the output.
  if (!bank.isBank) {
    for (const auto& problem : bank.problems) err << problem << "\n";
    err << "korvabank: " << bankPath << " is not a question bank\n";
    return 1;
  }
  // A bank cut short still gives the rows it holds. Its problems go to the error stream, apart
  // from the rows, and the status is 1.
  out << DumpSource(bank.questions);
  for (const auto& problem : bank.problems) err << problem << "\n";
  return bank.problems.empty() ? 0 : 1;
}

int Check(const std::string& sourcePath, bool strict, std::ostream& out, std::ostream& err) {
  const auto text = ReadText(sourcePath, err);
  if (!text) return 1;
  const Source source = ReadSource(*text, sourcePath, strict);
  Report(source.findings, err);
  // The signs of a give-away are for the writer to weigh; they never fail a check.
  const auto notes = GiveAwayNotes(source.questions, sourcePath);
  for (const auto& note : notes) out << note.Text() << "\n";
  out << sourcePath << ": " << source.findings.size()
      << (source.findings.size() == 1 ? " finding" : " findings") << ", " << notes.size()
      << (notes.size() == 1 ? " note\n" : " notes\n");
  // The figures cover the accepted rows only, so with findings present they describe less than the
  // whole source.
  out << StatisticsText(Gather(source.questions));
  return source.findings.empty() ? 0 : 1;
}

}  // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const std::vector<std::filesystem::path>& gameFileFolders) {
  // An empty argument list becomes an empty command, which matches nothing below and ends at the
  // usage text with status 2, as do a known command's wrong arguments.
  const std::string command = args.empty() ? "" : args[0];
  if (command == "compile" && args.size() == 3) return Compile(args[1], args[2], out, err);
  if (command == "dump" && args.size() == 2) return Dump(args[1], out, err);
  // Without the second test, "check --strict" with no file would try to open a file named
  // "--strict".
  if (command == "check" && args.size() == 2 && args[1] != "--strict") {
    return Check(args[1], false, out, err);
  }
  if (command == "check" && args.size() == 3 && args[1] == "--strict") {
    return Check(args[2], true, out, err);
  }
  if (command == "fresh") {
    FreshRequest request;
    request.gameFileFolders = gameFileFolders;
    std::vector<std::string> files(args.begin() + 1, args.end());
    if (!files.empty() && files[0] == "--shipped") {
      request.shipped = true;
      files.erase(files.begin());
    }
    // The order and state paths come together or not at all; two names fall through to the usage
    // text.
    if (files.size() == 1 || files.size() == 3) {
      request.bank = files[0];
      if (files.size() == 3) {
        request.order = files[1];
        request.state = files[2];
      }
      return Fresh(request, out, err);
    }
  }
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return 0;
  }
  // As the game's: the version alone, when it is the only argument.
  if ((command == "--version" || command == "-V") && args.size() == 1) {
    out << "korvabank " KORVALEN_VERSION "\n";
    return 0;
  }
  err << kUsage;
  return 2;
}

}  // namespace korvalen::korvabank
