# SPDX-License-Identifier: GPL-3.0-or-later
# The title screen and the game screen: text designs compiled into the game's image files.
set(KORVALEN_IMAGES "title.design=KORVALEN.OPN" "game.design=KORVALEN.SCR")
set(KORVALEN_IMAGE_FILES)
foreach(pair ${KORVALEN_IMAGES})
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 design)
  list(GET parts 1 image)
  add_custom_command(
    OUTPUT ${KORVALEN_GAME_DIR}/${image}
    COMMAND korvascr compile ${CMAKE_CURRENT_LIST_DIR}/${design} ${KORVALEN_GAME_DIR}/${image}
    DEPENDS korvascr ${CMAKE_CURRENT_LIST_DIR}/${design}
    COMMENT "Compiling the screen ${image} from ${design}"
    VERBATIM)
  list(APPEND KORVALEN_IMAGE_FILES ${KORVALEN_GAME_DIR}/${image})
endforeach()
add_custom_target(korvalen_images ALL DEPENDS ${KORVALEN_IMAGE_FILES})
