// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/help/korvadoc.h"

#include <algorithm>
#include <fstream>
#include <system_error>

#include "console/cp437.h"

namespace korvalen::korvadoc {

namespace {

// Finds the manual, lays it out and shows it in a scrolling viewer. RunKorvadoc passes the
// candidate paths to LoadManual, which reads the first usable one and has LayoutManual turn its
// UTF-8 into wrapped code page 437 lines. ViewManual then redraws the screen from those lines for
// each key, its only state being the index of the top line. When no candidate can be read, a
// screen lists the paths tried instead.
constexpr int kPageColour = 112;     // black on light grey, as the help pages
constexpr int kHeadingColour = 113;  // blue on light grey
constexpr int kKeyBarColour = 7;     // the bottom line, light grey on black
constexpr int kKeyColour = 15;       // the keys named on it, white
constexpr int kFirstTextRow = 2;
constexpr int kPageStep = kTextRows - 1;  // PgUp and PgDn keep one line of the last page in view
// A manual is a few dozen kilobytes; anything past this is not read, so a wrong file cannot
// swallow the memory.
constexpr std::streamsize kMaxManualBytes = 4 << 20;
constexpr std::string_view kTitle = " Korvalen manual ";

std::string TrimRight(std::string s) {
  // For an all-blank string the search gives npos, and npos + 1 wraps to 0, so everything is
  // erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Cuts one over-long line into lines of at most width cells, at blanks where it can. Continuation
// lines keep the line's indentation, so an indented paragraph stays indented.
void Wrap(const std::string& line, size_t width, std::vector<std::string>& out) {
  // The cap at half the width also covers a line with no text, where the search gives npos.
  const size_t indent = std::min(line.find_first_not_of(' '), width / 2);
  std::string rest = line;
  while (rest.size() > width) {
    // The search includes index width itself, so a word ending exactly at the edge still fits: at
    // width 8, "ab cdefg hi" is cut at 8 into "ab cdefg" and "hi".
    size_t cut = rest.rfind(' ', width);
    // A blank inside the indentation is no place to cut: the indentation would be put back below,
    // rest would never get shorter and the loop would not end.
    if (cut == std::string::npos || cut <= indent) cut = width;  // one long word: cut it
    out.push_back(TrimRight(rest.substr(0, cut)));
    size_t next = cut;
    while (next < rest.size() && rest[next] == ' ') ++next;
    rest = std::string(indent, ' ') + rest.substr(next);
  }
  out.push_back(TrimRight(rest));
}

void DrawPage(console::Console& con) {
  con.FillRegion(1, 1, 24, 80, kPageColour);
  con.DrawFrame(1, 1, 24, 80, 1, kPageColour);
  con.WriteText(kTitle, 1, console::CentredColumn(kTitle), kPageColour);
}

// The bottom line names the keys: each key in white, what it does in grey.
void DrawKeyBar(console::Console& con) {
  struct Entry {
    std::string_view keys, does;
  };
  constexpr Entry kEntries[] = {
      {"\x18\x19", "line"}, {"PgUp PgDn", "page"}, {"Home End", "top, end"}, {"Esc Q", "close"}};
  con.FillRegion(25, 1, 25, 80, kKeyBarColour);
  int column = 3;
  for (const Entry& e : kEntries) {
    con.WriteText(e.keys, 25, column, kKeyColour);
    // One blank follows the keys and four follow the description: "line" starts at column 6, "PgUp
    // PgDn" at 14, and the last entry ends at column 63.
    column += static_cast<int>(e.keys.size()) + 1;
    con.WriteText(e.does, 25, column, kKeyBarColour);
    column += static_cast<int>(e.does.size()) + 4;
  }
}

void DrawLines(console::Console& con, const std::vector<std::string>& lines, size_t top) {
  // The whole page is repainted first, so a shorter line or page leaves nothing of the previous
  // one behind.
  DrawPage(con);
  const int heading = con.IsMonochromeAdapter() ? kPageColour : kHeadingColour;
  for (int r = 0; r < kTextRows; ++r) {
    const size_t i = top + static_cast<size_t>(r);
    if (i >= lines.size()) break;
    const std::string_view line = std::string_view(lines[i]).substr(0, kTextWidth);
    con.WriteText(line, kFirstTextRow + r, 2, IsHeading(line) ? heading : kPageColour);
  }
  std::string where = " Empty ";
  if (!lines.empty()) {
    const size_t last = std::min(lines.size(), top + kTextRows);
    where = " Lines " + std::to_string(top + 1) + "-" + std::to_string(last) + " of " +
            std::to_string(lines.size()) + " ";
  }
  con.WriteText(where, 24, console::CentredColumn(where), kPageColour);
  DrawKeyBar(con);
}

// A path as the screen can show it: code page 437, and when too long its end with "..." in front.
std::string ShownPath(const std::filesystem::path& p, size_t width) {
  std::string s = console::Utf8ToCp437(p.string());
  // Needs a width of at least 3, or the unsigned subtraction wraps. At width 72 an 80-character
  // path keeps its last 69 characters.
  if (s.size() > width) s = "..." + s.substr(s.size() - (width - 3));
  return s;
}

}  // namespace

std::vector<std::string> LayoutManual(std::string_view utf8, int width) {
  // The floor of 8 also keeps a zero or negative width from becoming a huge size_t.
  const auto w = static_cast<size_t>(std::max(width, 8));
  std::vector<std::string> out;
  std::string line;
  // Tells a last line without a newline from the end of the text: "a" and "a\n" both give one
  // line, and empty text gives none.
  bool pending = false;  // a line has begun that is not yet ended
  for (char32_t c : console::DecodeUtf8(utf8)) {
    if (c == U'\n') {
      Wrap(line, w, out);
      line.clear();
      pending = false;
      continue;
    }
    pending = true;
    // Dropped, so CRLF line ends read like plain LF ones.
    if (c == U'\r') continue;
    if (c == U'\t') {
      // Pads to the next multiple of 8, counted before wrapping: after 3 characters a tab adds 5
      // blanks, after 8 it adds 8.
      line.append(8 - line.size() % 8, ' ');
    } else if (c == U' ') {
      line += ' ';
    } else if (auto b = c >= 0x20 ? console::UnicodeToCp437(c) : std::nullopt) {
      line += static_cast<char>(*b);
    } else {
      // Control characters and those without a code page 437 form become one '?' each, so a byte
      // of the line stays one cell on the screen.
      line += '?';
    }
  }
  if (pending) Wrap(line, w, out);
  return out;
}

std::vector<std::filesystem::path> ManualCandidates(
    const std::optional<std::filesystem::path>& given, const std::filesystem::path& currentDir,
    const std::filesystem::path& programDir) {
  // A path given explicitly stands alone; there is no falling back to the usual places.
  if (given) return {*given};
  std::vector<std::filesystem::path> out;
  for (const auto& dir : {currentDir, programDir}) {
    if (dir.empty()) continue;
    for (const char* name : {kManualFile, "korvadoc.txt"}) {
      const std::filesystem::path p = (dir / name).lexically_normal();
      // When both folders are the same, each name is listed once. The comparison is by normalized
      // spelling, so a symbolic link to the same folder still counts as another place.
      if (std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
  }
  return out;
}

std::optional<ManualText> LoadManual(const std::vector<std::filesystem::path>& candidates) {
  for (const auto& path : candidates) {
    std::error_code error;
    // With the error code passed, a missing path is simply skipped instead of throwing.
    if (!std::filesystem::is_regular_file(path, error)) continue;
    std::ifstream in(path, std::ios::binary);
    if (!in) continue;
    std::string text(static_cast<size_t>(kMaxManualBytes), '\0');
    in.read(text.data(), kMaxManualBytes);
    // A file shorter than the buffer sets eof and fail, which is the normal case here; only bad
    // means a real read error. gcount then gives the true length.
    if (in.bad()) continue;
    text.resize(static_cast<size_t>(in.gcount()));
    return ManualText{path, LayoutManual(text)};
  }
  return std::nullopt;
}

// A heading starts in the first column and has a letter A-Z but none of a-z; other characters
// don't count. "2. KEYS" is one, "1995" and an indented "KEYS" are not.
bool IsHeading(std::string_view line) {
  if (line.empty() || line.front() == ' ') return false;
  const bool capitals =
      std::any_of(line.begin(), line.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  const bool small =
      std::any_of(line.begin(), line.end(), [](char c) { return c >= 'a' && c <= 'z'; });
  return capitals && !small;
}

void ViewManual(console::Console& con, const std::vector<std::string>& lines) {
  // The highest top line that still fills the page, or 0 when everything fits; the comparison
  // keeps the unsigned subtraction from wrapping.
  const size_t lastTop = lines.size() > kTextRows ? lines.size() - kTextRows : 0;
  size_t top = 0;
  con.SetCursorVisible(false);
  for (;;) {
    DrawLines(con, lines, top);
    const console::KeyCode key = con.NextKey();
    switch (key) {
      case console::key::kEsc:
      case 'q':
      case 'Q':
        return;
      case console::key::kUp:
        if (top > 0) --top;
        break;
      case console::key::kDown:
        top = std::min(top + 1, lastTop);
        break;
      case console::key::kPgUp:
        // Compared before subtracting, as top is unsigned and would wrap past zero near the start.
        top = top > kPageStep ? top - kPageStep : 0;
        break;
      case console::key::kPgDn:
      case ' ':
        top = std::min(top + kPageStep, lastTop);
        break;
      case console::key::kHome:
        top = 0;
        break;
      case console::key::kEnd:
        top = lastTop;
        break;
      default:
        break;
    }
  }
}

void ShowManualMissing(console::Console& con,
                       const std::vector<std::filesystem::path>& candidates) {
  con.SetCursorVisible(false);
  DrawPage(con);
  con.FillRegion(25, 1, 25, 80, kKeyBarColour);
  constexpr std::string_view kMissing = "The manual could not be found.";
  constexpr std::string_view kLooked = "It was looked for as:";
  constexpr std::string_view kPress = "Press any key to return.";
  con.WriteText(kMissing, 6, console::CentredColumn(kMissing), kPageColour);
  con.WriteText(kLooked, 9, 4, kPageColour);
  int row = 10;
  for (const auto& path : candidates) {
    // Rows 10 to 18 hold nine paths, and ManualCandidates gives at most four; a longer list is cut
    // before it reaches the prompt on row 21.
    if (row > 18) break;
    con.WriteText(ShownPath(path, 72), row++, 6, kPageColour);
  }
  con.WriteText(kPress, 21, console::CentredColumn(kPress), kPageColour);
  con.WaitKey();
}

// The result is 0 once the reader closes the manual and 1 after the missing-manual screen has been
// dismissed.
int RunKorvadoc(console::Console& con, const std::vector<std::filesystem::path>& candidates) {
  const auto manual = LoadManual(candidates);
  if (!manual) {
    ShowManualMissing(con, candidates);
    return 1;
  }
  ViewManual(con, manual->lines);
  return 0;
}

std::string MissingManualMessage(const std::vector<std::filesystem::path>& candidates) {
  std::string out = "korvadoc: the manual could not be found; looked for";
  for (size_t i = 0; i < candidates.size(); ++i) {
    // Paths go in whole and unconverted, unlike on the screen, where ShownPath shortens them and
    // changes them to code page 437.
    out += (i == 0 ? " " : ", ") + candidates[i].string();
  }
  return out;
}

}  // namespace korvalen::korvadoc
