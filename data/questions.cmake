# SPDX-License-Identifier: GPL-3.0-or-later
# The question bank: korvabank compiles questions.tsv into the question file, then writes the order
# and state files the game ships for a folder copied by hand: the order 1 to the count and a saved
# position past its end, so the first start there draws a new order. (A new game folder made by
# the launcher or scripts/play gets an order of its own from `korvabank fresh` instead.)
# Another source can be named (the upgrade test builds a bank that differs by one question).
set(KORVALEN_QUESTIONS_SOURCE ${CMAKE_CURRENT_LIST_DIR}/questions.tsv CACHE FILEPATH
  "The source of the shipped question bank")
set(KORVALEN_QUESTION_FILES
  ${KORVALEN_GAME_DIR}/KORVALEN.ANS
  ${KORVALEN_GAME_DIR}/KORVALEN.QUE
  ${KORVALEN_GAME_DIR}/KORVALEN.CFG)

add_custom_command(
  OUTPUT ${KORVALEN_QUESTION_FILES}
  COMMAND korvabank compile ${KORVALEN_QUESTIONS_SOURCE} ${KORVALEN_GAME_DIR}/KORVALEN.ANS
  COMMAND korvabank fresh --shipped ${KORVALEN_QUESTION_FILES}
  DEPENDS korvabank ${KORVALEN_QUESTIONS_SOURCE}
  COMMENT "Compiling the question bank"
  VERBATIM)
add_custom_target(korvalen_question_files ALL DEPENDS ${KORVALEN_QUESTION_FILES})
