// SPDX-License-Identifier: GPL-3.0-or-later
// Drawing a question order, and the order file's bytes: shared by the game's shuffle and by
// korvabank, which gives every new game folder an order of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "console/random.h"
#include "game/core/game_state.h"

namespace korvalen {

// Fills bank.questionOrder[1] to [bank.questionCount] with a new permutation of the record numbers
// 1 to bank.questionCount, drawn from `random`; `placed` runs after each question is placed.
void DrawQuestionOrder(QuestionBank& bank, console::Random& random,
                       const std::function<void()>& placed = {});

// The order file: questionOrder[1] to [questionCount], each as a little-endian IEEE single.
std::vector<uint8_t> QuestionOrderBytes(const QuestionBank& bank);

}  // namespace korvalen
