# SPDX-License-Identifier: GPL-3.0-or-later
# The manual that korvadoc shows: copied from its UTF-8 source into the game folder.
set(KORVALEN_MANUAL_SOURCE ${CMAKE_CURRENT_LIST_DIR}/manual.txt)
set(KORVALEN_MANUAL ${KORVALEN_GAME_DIR}/KORVADOC.TXT)
add_custom_command(
  OUTPUT ${KORVALEN_MANUAL}
  COMMAND ${CMAKE_COMMAND} -E copy ${KORVALEN_MANUAL_SOURCE} ${KORVALEN_MANUAL}
  DEPENDS ${KORVALEN_MANUAL_SOURCE}
  COMMENT "The manual, KORVADOC.TXT"
  VERBATIM)
add_custom_target(korvalen_manual ALL DEPENDS ${KORVALEN_MANUAL})
