// SPDX-License-Identifier: GPL-3.0-or-later
#include "screen_design.h"

#include <array>
#include <cctype>
#include <map>
#include <optional>
#include <sstream>

#include "console/cp437.h"
#include "files/files.h"

namespace korvascr {

namespace cs = korvalen::console;

namespace {

constexpr char32_t kNulSymbol = 0x2400;  // stands for character 0 in a picture
constexpr char32_t kRowEdge = U'|';

// The place in an image of the cell at row r and column c, both counted from 0.
size_t At(int r, int c) {
  // Cells lie row after row, so row 1, column 0 is cell 80; r and c must be in range, as nothing
  // is checked here.
  return static_cast<size_t>(r) * cs::kColumns + static_cast<size_t>(c);
}

// The sixteen colour names in the PC's order.
constexpr std::array<std::string_view, 16> kColourNames = {
    "black",    "blue",         "green",    "cyan",      "red",        "magenta",
    "brown",    "grey",         "darkgrey", "lightblue", "lightgreen", "lightcyan",
    "lightred", "lightmagenta", "yellow",   "white"};

// The nearest xterm 256-colour entries of the VGA text palette.
constexpr std::array<int, 16> kXtermColour = {16,  19, 34, 37, 124, 127, 130, 248,
                                              240, 63, 83, 87, 203, 207, 227, 231};

// Keys the dump hands out, in order: letters and digits first, so small designs read easily.
constexpr std::string_view kDumpKeys =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:;,!?$%&*+-/<>@^_~()[]{}'\"`\\";

std::string Utf8(char32_t c) {
  std::string out;
  cs::AppendUtf8(out, c);
  return out;
}

// Text of blanks alone gives an empty string. The casts matter because isspace is undefined for
// negative values, which UTF-8 bytes above 0x7F can be where char is signed.
std::string Trim(std::string_view s) {
  size_t b = 0;
  size_t e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return std::string(s.substr(b, e - b));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Splits the whole text into lines at once and hands them out in order; next_ is both the index of
// the next line and the count of lines taken.
class Reader {
 public:
  explicit Reader(std::string_view text) {
    size_t start = 0;
    // The <= lets an empty text, or one that ends in a newline, give a last empty line: "a\n"
    // becomes "a" and "".
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      std::string_view line = text.substr(start, end - start);
      // Without this, a row from a file with CRLF line ends would end in a carriage return instead
      // of its bar and ReadRows would refuse it.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      lines_.emplace_back(line);
      if (end == text.size()) break;
      start = end + 1;
    }
  }
  bool AtEnd() const { return next_ >= lines_.size(); }
  int LineNumber() const { return static_cast<int>(next_); }  // of the line last taken
  // There is no bounds check, so callers ask AtEnd first. The reference stays good because lines_
  // does not change after the constructor.
  const std::string& Take() { return lines_[next_++]; }
  // The next line that is neither blank nor a comment; nothing at the end.
  std::optional<std::string> TakeMeaningful() {
    while (!AtEnd()) {
      const std::string& line = Take();
      const std::string trimmed = Trim(line);
      if (trimmed.empty() || trimmed[0] == '#') continue;
      return trimmed;
    }
    return std::nullopt;
  }

 private:
  std::vector<std::string> lines_;
  size_t next_ = 0;
};

// For faults that have a line to name; a design that ends too early throws DesignError directly.
// Callers rely on this not returning: ParseAttribute reads its optional colour right after the
// check.
[[noreturn]] void Fail(int line, const std::string& what) {
  throw DesignError("line " + std::to_string(line) + ": " + what);
}

void ExpectBlock(Reader& in, std::string_view name) {
  const auto line = in.TakeMeaningful();
  if (!line) throw DesignError("the design ends before its \"" + std::string(name) + "\" block");
  // Only the design's side is lowered, so `name` must be passed in small letters; "Picture:" in a
  // design is accepted.
  if (Lower(*line) != name) {
    Fail(in.LineNumber(), "\"" + std::string(name) + "\" expected, found \"" + *line + "\"");
  }
}

// The 25 rows of a block, each the 80 code points between its two bars.
std::array<std::vector<char32_t>, cs::kRows> ReadRows(Reader& in, std::string_view block) {
  std::array<std::vector<char32_t>, cs::kRows> rows;
  for (int r = 0; r < cs::kRows; ++r) {
    if (in.AtEnd()) {
      throw DesignError("the " + std::string(block) + " ends after " + std::to_string(r) +
                        " of its 25 rows");
    }
    // Rows are taken raw, so a blank or "#" line inside a block counts as a malformed row.
    // ParseDesign relies on the 25 rows being consecutive lines when it works out line numbers.
    const std::string& line = in.Take();
    bool valid = true;
    // Cells are counted in code points, not bytes: a box line takes three bytes in UTF-8 but fills
    // one cell.
    std::vector<char32_t> cells = cs::DecodeUtf8(line, &valid);
    if (!valid) Fail(in.LineNumber(), "not valid UTF-8");
    // Blanks before the first bar or after the last are only indentation.
    while (!cells.empty() && cells.back() == U' ') cells.pop_back();
    size_t lead = 0;
    while (lead < cells.size() && cells[lead] == U' ') ++lead;
    cells.erase(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(lead));
    // A lone "|" is both first and last, so the size test is what keeps it from passing as two
    // bars and being removed twice below.
    if (cells.size() < 2 || cells.front() != kRowEdge || cells.back() != kRowEdge) {
      Fail(in.LineNumber(),
           std::string(block) + " row " + std::to_string(r + 1) + " must be written |<80 cells>|");
    }
    // Only the outer bars go; a "|" further in is an ordinary cell and counts towards the 80.
    cells.erase(cells.begin());
    cells.pop_back();
    if (cells.size() != static_cast<size_t>(cs::kColumns)) {
      Fail(in.LineNumber(), std::string(block) + " row " + std::to_string(r + 1) + " has " +
                                std::to_string(cells.size()) + " cells, not 80");
    }
    rows[static_cast<size_t>(r)] = std::move(cells);
  }
  return rows;
}

// The index in kColourNames is the colour's number in an attribute, so yellow is 14 and the
// table's order must not change. The other spellings are tried first.
std::optional<int> ColourNumber(const std::string& word) {
  const std::string w = Lower(word);
  if (w == "lightgrey" || w == "gray" || w == "lightgray") return 7;
  if (w == "darkgray") return 8;
  for (size_t i = 0; i < kColourNames.size(); ++i) {
    if (kColourNames[i] == w) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::optional<int> ParseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  size_t used = 0;
  int value = 0;
  try {
    // Base 0 takes the base from the prefix: "30" and "0x1E" are both 30, while "010" is octal 8.
    // Words and numbers too large for an int throw and come back as no number.
    value = std::stoi(text, &used, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // Text after the digits makes it no number, so "7 on blue" goes on to be read as colour words
  // and fails at "7".
  if (used != text.size()) return std::nullopt;
  return value;
}

uint8_t ParseAttribute(const std::string& text, int line) {
  if (auto number = ParseNumber(text)) {
    if (*number < 0 || *number > 255) Fail(line, "an attribute is 0 to 255, not " + text);
    return static_cast<uint8_t>(*number);
  }
  std::istringstream words(text);
  std::vector<std::string> parts;
  for (std::string w; words >> w;) parts.push_back(w);
  size_t i = 0;
  // Reads the word at i and steps past it, which is why the background's message below names
  // parts[i - 1].
  auto colourAt = [&](const char* role) {
    if (i >= parts.size()) Fail(line, std::string("a ") + role + " colour is missing");
    const auto c = ColourNumber(parts[i]);
    if (!c) Fail(line, "\"" + parts[i] + "\" is no colour");
    ++i;
    return *c;
  };
  const int foreground = colourAt("foreground");
  int background = 0;
  bool blink = false;
  if (i < parts.size() && Lower(parts[i]) == "on") {
    ++i;
    background = colourAt("background");
    // The background has three bits. An 8 shifted by four would be 0x80, the blink bit, and turn
    // into blinking on black.
    if (background > 7) {
      Fail(line, "a background is one of the first eight colours, not " + parts[i - 1]);
    }
  }
  if (i < parts.size() && (Lower(parts[i]) == "blinking" || Lower(parts[i]) == "blink")) {
    blink = true;
    ++i;
  }
  if (i != parts.size()) Fail(line, "\"" + parts[i] + "\" is not understood here");
  // Yellow on blue is 14 | (1 << 4) = 0x1E, or 30; blinking adds 0x80 and makes it 0x9E.
  return static_cast<uint8_t>(foreground | (background << 4) | (blink ? 0x80 : 0));
}

// Reads to the end of the text, so the legend has to be the last block.
std::map<char32_t, uint8_t> ReadLegend(Reader& in) {
  std::map<char32_t, uint8_t> legend;
  while (auto line = in.TakeMeaningful()) {
    // The comment is cut off before the entry is split, so the attribute number that FormatDesign
    // writes after "#" is never parsed.
    const std::string entry = Trim(line->substr(0, line->find('#')));
    const size_t equals = entry.find('=');
    if (equals == std::string::npos) Fail(in.LineNumber(), "a legend line is <key> = <colour>");
    const std::vector<char32_t> key = cs::DecodeUtf8(Trim(entry.substr(0, equals)));
    if (key.size() != 1 || key[0] == U' ' || key[0] == kRowEdge) {
      Fail(in.LineNumber(), "a key is one character (not the blank, not \"|\")");
    }
    if (legend.count(key[0])) Fail(in.LineNumber(), "the key " + Utf8(key[0]) + " comes twice");
    legend[key[0]] = ParseAttribute(Trim(entry.substr(equals + 1)), in.LineNumber());
  }
  return legend;
}

}  // namespace

ScreenImage ParseDesign(std::string_view text) {
  Reader in(text);
  ExpectBlock(in, "picture:");
  // The line last taken is the block's name, so row r stands on pictureLine + r. This has to be
  // worked out before ReadRows moves the reader on.
  const int pictureLine = in.LineNumber() + 1;
  const auto picture = ReadRows(in, "picture");
  ExpectBlock(in, "colours:");
  const int colourLine = in.LineNumber() + 1;
  const auto colours = ReadRows(in, "colour map");
  ExpectBlock(in, "legend:");
  const auto legend = ReadLegend(in);

  // Cells can be filled only now: the colour rows hold keys, whose meaning comes with the legend
  // after them.
  ScreenImage image{};
  for (int r = 0; r < cs::kRows; ++r) {
    for (int c = 0; c < cs::kColumns; ++c) {
      cs::ScreenCell& cell = image[At(r, c)];
      const char32_t glyph = picture[static_cast<size_t>(r)][static_cast<size_t>(c)];
      if (glyph == kNulSymbol) {
        cell.character = 0;
      } else if (auto byte = cs::UnicodeToCp437(glyph)) {
        cell.character = *byte;
      } else {
        Fail(pictureLine + r, "column " + std::to_string(c + 1) + ": " + Utf8(glyph) +
                                  " has no form in code page 437");
      }
      const char32_t key = colours[static_cast<size_t>(r)][static_cast<size_t>(c)];
      const auto found = legend.find(key);
      // A key used in the map must be in the legend, but a legend key that no cell uses does no
      // harm.
      if (found == legend.end()) {
        Fail(colourLine + r, "column " + std::to_string(c + 1) + ": the key " + Utf8(key) +
                                 " is not in the legend");
      }
      cell.attribute = found->second;
    }
  }
  return image;
}

std::string AttributeName(uint8_t attribute) {
  std::string name = std::string(kColourNames[attribute & 0x0F]) + " on " +
                     std::string(kColourNames[(attribute >> 4) & 0x07]);
  if (attribute & 0x80) name += " blinking";
  return name;
}

std::string FormatDesign(const ScreenImage& image, std::string_view comment) {
  // Keys in the order their attributes first appear; past the ASCII keys, Latin letters.
  std::map<uint8_t, char32_t> keyOf;
  std::vector<uint8_t> order;
  for (const cs::ScreenCell& cell : image) {
    if (keyOf.count(cell.attribute)) continue;
    const size_t n = order.size();
    // kDumpKeys has 91 keys and leaves out "|", "#" and "=", which have a meaning of their own in
    // a row or legend line. The 92nd attribute (n = 91) gets U+00C0, the next one U+00C1, so no
    // two share a key.
    keyOf[cell.attribute] = n < kDumpKeys.size() ? static_cast<char32_t>(kDumpKeys[n])
                                                 : 0x00C0 + (n - kDumpKeys.size());
    order.push_back(cell.attribute);
  }

  std::string out;
  if (!comment.empty()) {
    std::istringstream lines{std::string(comment)};
    // Each line of the comment gets its own "#"; a second line without one would be read as the
    // picture block's name.
    for (std::string line; std::getline(lines, line);) out += "# " + line + "\n";
    out += "\n";
  }
  out += "picture:\n";
  for (int r = 0; r < cs::kRows; ++r) {
    out += '|';
    for (int c = 0; c < cs::kColumns; ++c) {
      const uint8_t ch = image[At(r, c)].character;
      cs::AppendUtf8(out, ch == 0 ? kNulSymbol : cs::Cp437ToUnicode(ch));
    }
    out += "|\n";
  }
  out += "\ncolours:\n";
  for (int r = 0; r < cs::kRows; ++r) {
    out += '|';
    for (int c = 0; c < cs::kColumns; ++c) {
      cs::AppendUtf8(out, keyOf[image[At(r, c)].attribute]);
    }
    out += "|\n";
  }
  out += "\nlegend:\n";
  for (uint8_t attribute : order) {
    out += Utf8(keyOf[attribute]) + " = " + AttributeName(attribute) + "  # " +
           std::to_string(attribute) + "\n";
  }
  return out;
}

std::vector<uint8_t> EncodeImageFile(const ScreenImage& image) {
  std::vector<uint8_t> out;
  out.reserve(7 + 2 * image.size());
  out.push_back(0xFD);
  cs::AppendLe16(out, 0xB800);  // the colour adapter's text memory
  cs::AppendLe16(out, 0x0000);
  cs::AppendLe16(out, static_cast<uint16_t>(2 * image.size()));
  for (const cs::ScreenCell& cell : image) {
    out.push_back(cell.character);
    out.push_back(cell.attribute);
  }
  return out;
}

ScreenImage DecodeImageFile(const std::vector<uint8_t>& bytes) {
  if (bytes.size() < 7) throw DesignError("too short for an image file's 7-byte header");
  if (bytes[0] != 0xFD) throw DesignError("no image file: it does not start with the byte 0xFD");
  // The cap keeps i / 2 inside the image whatever length the header gives. Bytes after that length
  // are ignored, and the saved segment and offset are not looked at.
  const size_t length =
      std::min(size_t{cs::ReadLe16(bytes.data() + 5)}, size_t{2} * cs::kCellCount);
  if (bytes.size() < 7 + length) {
    throw DesignError("the header promises " + std::to_string(length) +
                      " bytes of cells, the file has " + std::to_string(bytes.size() - 7));
  }
  ScreenImage image{};
  // Even offsets are characters, odd ones attributes. A length of 3 fills cell 0 and only the
  // character of cell 1; the cells after it keep their initial value.
  for (size_t i = 0; i < length; ++i) {
    cs::ScreenCell& cell = image[i / 2];
    (i % 2 == 0 ? cell.character : cell.attribute) = bytes[7 + i];
  }
  return image;
}

std::string RenderAnsi(const ScreenImage& image) {
  std::string out;
  for (int r = 0; r < cs::kRows; ++r) {
    // No attribute is -1, so each row starts with its own colour sequence, needed because the row
    // before ended in a reset.
    int last = -1;
    for (int c = 0; c < cs::kColumns; ++c) {
      const cs::ScreenCell& cell = image[At(r, c)];
      if (cell.attribute != last) {
        last = cell.attribute;
        // The leading 0 clears a blink left on by the cell before. Attribute 0x1E gives
        // 0;38;5;227;48;5;19m.
        out += "\x1b[0;38;5;" + std::to_string(kXtermColour[cell.attribute & 0x0F]) + ";48;5;" +
               std::to_string(kXtermColour[(cell.attribute >> 4) & 0x07]) +
               ((cell.attribute & 0x80) ? ";5m" : "m");
      }
      cs::AppendUtf8(out, cs::Cp437ToUnicode(cell.character));
    }
    // The reset comes before the newline so that the last cell's background does not run on past
    // the row.
    out += "\x1b[0m\n";
  }
  return out;
}

}  // namespace korvascr
