# SPDX-License-Identifier: GPL-3.0-or-later
# The question bank: korvabank compiles questions.tsv into the question file, then writes the order
# and state files of a new game folder, whose saved position makes the first start draw a new order.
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
  COMMAND korvabank fresh ${KORVALEN_QUESTION_FILES}
  DEPENDS korvabank ${KORVALEN_QUESTIONS_SOURCE}
  COMMENT "Compiling the question bank"
  VERBATIM)
add_custom_target(korvalen_question_files ALL DEPENDS ${KORVALEN_QUESTION_FILES})
