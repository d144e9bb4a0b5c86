// SPDX-License-Identifier: GPL-3.0-or-later
// The question file's layout, read and written here and nowhere else: the game, korvabank and the
// tests' fixtures all use it. The file is a 16-bit little-endian count, then one 205-byte record
// per question; a record holds three 36-character question lines, four 24-character answers and
// the letter of the right one, one after another, in code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "game/core/game_state.h"

namespace korvalen {

constexpr int kCountSize = 2;
constexpr int kRecordSize = 205;
constexpr int kQuestionLineWidth = 36;
constexpr int kAnswerWidth = 24;

namespace question_file {

// The byte at which record `number` (counted from 1) starts.
constexpr uint64_t RecordOffset(int number) {
  return kCountSize + static_cast<uint64_t>(number - 1) * kRecordSize;
}

// The whole records a file of `size` bytes holds after its count; 0 when it has no count.
constexpr uint64_t RecordsHeld(uint64_t size) {
  return size < static_cast<uint64_t>(kCountSize) ? 0 : (size - kCountSize) / kRecordSize;
}

// The count as the game reads it, a signed word; nothing when fewer than two bytes are given.
std::optional<int16_t> ReadCount(std::span<const uint8_t> bytes);

// The fields of one record (its first kRecordSize bytes; nothing when fewer are given), each taken
// at its offset with its full width: texts exactly as stored, trailing blanks and all.
std::optional<QuestionRecord> ReadRecord(std::span<const uint8_t> record);

void AppendCount(std::vector<uint8_t>& out, int count);

// The record's bytes; a text shorter than its field is padded with blanks, a longer one cut.
void AppendRecord(std::vector<uint8_t>& out, const QuestionRecord& record);

// A whole question file: the count of the records, then the records.
std::vector<uint8_t> QuestionFileBytes(std::span<const QuestionRecord> records);

}  // namespace question_file
}  // namespace korvalen
