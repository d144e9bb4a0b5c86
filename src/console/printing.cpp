// SPDX-License-Identifier: GPL-3.0-or-later
// Printing at the cursor in the current colours, and the numeric formats.
#include <algorithm>
#include <cmath>
#include <string>

#include "console/console.h"

namespace korvalen::console {

int RoundHalfEven(double value) {
  return static_cast<int>(std::nearbyint(value));
}

int CentredAround(int centre, int length) {
  return RoundHalfEven(centre - length / 2.0);
}

int CentredColumn(std::string_view text) {
  return CentredAround(40, static_cast<int>(text.size()));
}

std::string IntegerText(int value) {
  const std::string digits = std::to_string(value < 0 ? -static_cast<int64_t>(value) : value);
  return (value < 0 ? "-" : " ") + digits;
}

void Console::MoveCursor(std::optional<int> row, std::optional<int> column) {
  if (row) cursor_.row = std::clamp(*row, 1, kRows);
  if (column) cursor_.column = std::clamp(*column, 1, kColumns);
  Touch();
}

void Console::SetCursorVisible(bool on) {
  cursor_.visible = on;
  Touch();
}

void Console::SetCursorShape(int firstScanLine, int lastScanLine) {
  cursor_.firstScanLine = firstScanLine;
  cursor_.lastScanLine = lastScanLine;
  Touch();
}

void Console::SetColor(int foreground, int background) {
  attribute_ = static_cast<uint8_t>((foreground >= 16 ? 128 : 0) + (background & 7) * 16 +
                                    (foreground & 15));
}

void Console::PrintText(std::string_view text, bool endLine) {
  for (char c : text) {
    // The game never prints past column 80 of row 25; the cursor stops there rather than scroll.
    PutCell(CellIndex(cursor_.row, cursor_.column), static_cast<uint8_t>(c), attribute_);
    if (cursor_.column < kColumns) {
      ++cursor_.column;
    } else if (cursor_.row < kRows) {
      cursor_.column = 1;
      ++cursor_.row;
    }
  }
  if (endLine) {
    cursor_.column = 1;
    if (cursor_.row < kRows) ++cursor_.row;
  }
  Touch();
}

void Console::PrintInteger(int value, bool endLine) {
  PrintText(IntegerText(value) + " ", endLine);
}

namespace {
// The numeric field of a format: its first and last cell and whether it groups digits by three.
struct NumericField {
  size_t begin = 0;
  size_t end = 0;  // one past the last cell
  bool commas = false;
};

NumericField FindField(std::string_view format) {
  NumericField field;
  const size_t first = format.find('#');
  if (first == std::string_view::npos) return field;
  size_t last = first;
  for (size_t i = first; i < format.size() && (format[i] == '#' || format[i] == ','); ++i) {
    if (format[i] == '#') last = i;
    if (format[i] == ',') field.commas = true;
  }
  field.begin = first;
  field.end = last + 1;
  return field;
}

// Digits with a comma before every third from the right, and the sign.
std::string Grouped(std::string_view digits, bool negative, bool commas) {
  std::string out;
  int count = 0;
  for (size_t i = digits.size(); i-- > 0;) {
    if (commas && count > 0 && count % 3 == 0) out.insert(out.begin(), ',');
    out.insert(out.begin(), digits[i]);
    ++count;
  }
  if (negative) out.insert(out.begin(), '-');
  return out;
}

// The cells a number takes in a format: literals as they stand, the field right-aligned, or "%" and
// the whole number when it does not fit. The second part tells which cells are the field.
std::string Formatted(std::string_view format, std::string_view digits, bool negative,
                      std::string* fieldMask) {
  const NumericField field = FindField(format);
  if (field.end == 0) {
    if (fieldMask) fieldMask->assign(format.size(), 'l');
    return std::string(format);
  }
  std::string number = Grouped(digits, negative, field.commas);
  const size_t width = field.end - field.begin;
  if (number.size() > width) {
    number = "%" + number;
  } else {
    number.insert(number.begin(), width - number.size(), ' ');
  }
  std::string out(format.substr(0, field.begin));
  out += number;
  out += format.substr(field.end);
  if (fieldMask) {
    *fieldMask = std::string(field.begin, 'l') + std::string(number.size(), 'd') +
                 std::string(format.size() - field.end, 'l');
  }
  return out;
}
}  // namespace

void Console::WriteNumber(std::string_view numberText, std::string_view format, int literalColour,
                          int digitColour, int row, int column) {
  bool negative = false;
  std::string digits;
  for (char c : numberText) {
    if (c == '-') negative = true;
    if (c >= '0' && c <= '9') digits += c;
  }
  // push_back, not = "0": GCC 12 warns falsely (-Wrestrict, its bug 105329) on assigning a
  // one-character literal to a string.
  if (digits.empty()) digits.push_back('0');
  std::string mask;
  const std::string text = Formatted(format, digits, negative, &mask);
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return;
  int index = CellIndex(row, column);
  for (size_t i = 0; i < text.size(); ++i) {
    PutCell(index++, static_cast<uint8_t>(text[i]), mask[i] == 'd' ? digitColour : literalColour);
  }
}

void Console::PrintUsing(std::string_view format, double value) {
  const double rounded = std::round(value);
  const bool negative = rounded < 0;
  const std::string digits = std::to_string(static_cast<int64_t>(std::fabs(rounded)));
  PrintText(Formatted(format, digits, negative, nullptr));
}

void Console::ClearScreen() {
  for (int i = 0; i < CellIndex(kRows, 1); ++i) PutCell(i, ' ', attribute_);
  cursor_.row = 1;
  cursor_.column = 1;
  Touch();
}

}  // namespace korvalen::console
