// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/questions/question_file.h"

#include <algorithm>
#include <string>

#include "files/files.h"

namespace korvalen::question_file {

namespace {

// Within a record the three question lines, the four answers and the letter follow one another
// at these offsets.
constexpr size_t kLineOffsets[3] = {0, 36, 72};
constexpr size_t kAnswerOffsets[4] = {108, 132, 156, 180};
constexpr size_t kLetterOffset = 204;
// ReadRecord goes by these offsets while AppendRecord just writes the fields in turn, so the two
// agree only while no gap or overlap arises: 72 + 36 = 108, 180 + 24 = 204, 204 + 1 = 205.
static_assert(kLineOffsets[2] + kQuestionLineWidth == kAnswerOffsets[0]);
static_assert(kAnswerOffsets[3] + kAnswerWidth == kLetterOffset);
static_assert(kLetterOffset + 1 == kRecordSize);

// Adds exactly `width` bytes whatever the text's length, as one more or less would shift every
// later field and record. In a 24-wide field a 5-character text gets 19 blanks.
void AppendField(std::vector<uint8_t>& out, const std::string& text, int width) {
  const size_t taken = std::min(text.size(), static_cast<size_t>(width));
  out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(taken));
  out.insert(out.end(), static_cast<size_t>(width) - taken, static_cast<uint8_t>(' '));
}

}  // namespace

std::optional<int16_t> ReadCount(std::span<const uint8_t> bytes) {
  if (bytes.size() < static_cast<size_t>(kCountSize)) return std::nullopt;
  // The bytes FF FF come out as -1, which ReadQuestionCount then reports as damage.
  return static_cast<int16_t>(console::ReadLe16(bytes.data()));
}

std::optional<QuestionRecord> ReadRecord(std::span<const uint8_t> record) {
  if (record.size() < static_cast<size_t>(kRecordSize)) return std::nullopt;
  const auto* bytes = reinterpret_cast<const char*>(record.data());
  QuestionRecord q;
  // The explicit width makes assign copy past a zero byte instead of ending the text there.
  for (size_t i = 0; i < 3; ++i)
    q.questionLines[i].assign(bytes + kLineOffsets[i], kQuestionLineWidth);
  for (size_t i = 0; i < 4; ++i) q.answerTexts[i].assign(bytes + kAnswerOffsets[i], kAnswerWidth);
  q.answerLetter = bytes[kLetterOffset];
  return q;
}

void AppendCount(std::vector<uint8_t>& out, int count) {
  // Only the low 16 bits are kept, so a count must stay within 0 to 32767 for ReadCount to give it
  // back unchanged.
  console::AppendLe16(out, static_cast<uint16_t>(count));
}

void AppendRecord(std::vector<uint8_t>& out, const QuestionRecord& record) {
  for (const auto& line : record.questionLines) AppendField(out, line, kQuestionLineWidth);
  for (const auto& answer : record.answerTexts) AppendField(out, answer, kAnswerWidth);
  out.push_back(static_cast<uint8_t>(record.answerLetter));
}

std::vector<uint8_t> QuestionFileBytes(std::span<const QuestionRecord> records) {
  std::vector<uint8_t> out;
  out.reserve(kCountSize + records.size() * kRecordSize);
  // Taken from the span itself, so the count matches the records that follow; two records make 2 +
  // 2 * 205 = 412 bytes.
  AppendCount(out, static_cast<int>(records.size()));
  for (const auto& record : records) AppendRecord(out, record);
  return out;
}

}  // namespace korvalen::question_file
