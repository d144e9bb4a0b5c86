// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/questions/question_draw.h"

#include <bit>
#include <cmath>
#include <span>

#include "console/file_test.h"
#include "files/files.h"

namespace korvalen {

void DrawQuestionOrder(QuestionBank& bank, console::Random& random,
                       const std::function<void()>& placed) {
  const int count = bank.questionCount;
  // No draw yields -1, so numbers left over from an earlier order cannot pass for ones already
  // placed.
  for (int i = 1; i <= count; ++i) bank.questionOrder[static_cast<size_t>(i)] = -1;
  const std::span<const float> filled(&bank.questionOrder[1], static_cast<size_t>(count));
  for (int i = 1; i <= count; ++i) {
    // With a count of 3, a draw of 0.1 gives floor(0.8) = 0 and is repeated, while 0.5 gives
    // record 2; a number already placed is drawn again too.
    int r = 0;
    do {
      // The + 0.5 gives the last number half the chance of the others and 0 the other half,
      // which is drawn again.
      r = static_cast<int>(std::floor(random.Uniform() * count + 0.5));
    } while (r == 0 || console::FindInArray(filled, count, r, 0, 0) != -1);
    bank.questionOrder[static_cast<size_t>(i)] = static_cast<float>(r);
    if (placed) placed();
  }
}

std::vector<uint8_t> QuestionOrderBytes(const QuestionBank& bank) {
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(bank.questionCount) * 4);
  for (int i = 1; i <= bank.questionCount; ++i) {
    // The float's bits are stored, not its value as an integer: record 1 becomes the bytes 00 00
    // 80 3F, which ReadQuestionOrder casts back.
    console::AppendLe32(bytes, std::bit_cast<uint32_t>(bank.questionOrder[static_cast<size_t>(i)]));
  }
  return bytes;
}

}  // namespace korvalen
