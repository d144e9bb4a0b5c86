// SPDX-License-Identifier: GPL-3.0-or-later
// The question bank: the question file of fixed-size records (its layout in question_file.h), the
// shuffled question order that lasts across runs, and the position in it kept in the state file.
#pragma once

#include "game/core/game_state.h"
#include "game/questions/question_file.h"

namespace korvalen {

inline constexpr const char* kQuestionFile = "KORVALEN.ANS";
inline constexpr const char* kOrderFile = "KORVALEN.QUE";
inline constexpr const char* kStateFile = "KORVALEN.CFG";

// Start-up, before the title screen: the state file's first word into bank.savedPosition.
void ReadSavedPosition(Game& game);
// Reads the count and the order; resumes at the saved position or draws a new order.
void PrepareQuestionOrder(Game& game);
// Draws a new order with its notice on row 25, writes it, restarts at position 1 and saves that.
void ShuffleQuestions(Game& game);
// Writes state.questionPosition as the state file's first word; every other byte stays. Nothing
// is written while the order in use could not be saved (bank.orderUnsaved).
void SaveQuestionPosition(Game& game);
// Before every further game: saves the position and draws a new order if too few questions are
// left.
void PrepareFurtherGame(Game& game);
// The record at the current position into game.question, its number into game.recordNumber.
void LoadQuestion(Game& game);
// Alt-N: "Record # " and the position on row 24 until a key is pressed.
void ShowRecordNumber(Game& game);

}  // namespace korvalen
