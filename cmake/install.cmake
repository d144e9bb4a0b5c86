# SPDX-License-Identifier: GPL-3.0-or-later
# Installing: the real programs in libexec (korvadoc beside korvalen, where the game looks for it,
# and the SDL module that both load from there),
# a launcher named korvalen on the PATH, the shipped data, the manual pages and a desktop entry.
#
# `cmake --install build --prefix P` may name another prefix than the one the build was configured
# with, so nothing installed holds a path made from the configured prefix: the launcher finds the
# game from where it lies itself, and the links are relative.
# Debian's games policy: installed for the whole system under /usr (as the Debian package is), the
# commands go to /usr/games. Every other prefix keeps its bin/.
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr" AND NOT DEFINED CACHE{CMAKE_INSTALL_BINDIR})
  set(CMAKE_INSTALL_BINDIR games CACHE PATH "User executables (games under /usr)")
endif()
include(GNUInstallDirs)

# A folder of the install as the installed launcher reaches it: relative to the launcher's own
# folder when both are inside the prefix, else as the absolute folder it was configured as.
function(korvalen_launcher_path out dir)
  if(IS_ABSOLUTE "${dir}" OR IS_ABSOLUTE "${CMAKE_INSTALL_BINDIR}")
    set(${out} "${dir}" PARENT_SCOPE)
  else()
    file(RELATIVE_PATH rel "/prefix/${CMAKE_INSTALL_BINDIR}" "/prefix/${dir}")
    set(${out} "\$bindir/${rel}" PARENT_SCOPE)
  endif()
endfunction()

set(KORVALEN_LIBEXECDIR ${CMAKE_INSTALL_LIBEXECDIR}/korvalen)
# The shipped data under share/games: with a prefix of ~/.local, share/korvalen would be the very
# folder the launcher makes the player's game folder, and installing again would overwrite the
# player's order, state and bank.
set(KORVALEN_DATADIR ${CMAKE_INSTALL_DATADIR}/games/korvalen)

foreach(program korvalen korvadoc)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${KORVALEN_LIBEXECDIR})
  endif()
endforeach()
# The SDL module beside them: the programs load it from their own folder when a window opens or a
# sound is due. A private object of the game's, not a library for others (no SONAME, not on the
# linker's path).
if(TARGET korvalen_sdl)
  install(TARGETS korvalen_sdl LIBRARY DESTINATION ${KORVALEN_LIBEXECDIR})
endif()
set(KORVALEN_TOOLDIR ${CMAKE_INSTALL_BINDIR})
if(TARGET korvabank)
  install(TARGETS korvabank RUNTIME DESTINATION ${KORVALEN_TOOLDIR})
  # `korvabank fresh` copies the installed pictures and manual, found from where it lies itself.
  if(IS_ABSOLUTE "${KORVALEN_DATADIR}" OR IS_ABSOLUTE "${KORVALEN_TOOLDIR}")
    set(data_from_tools "${KORVALEN_DATADIR}")
  else()
    file(RELATIVE_PATH data_from_tools "/prefix/${KORVALEN_TOOLDIR}" "/prefix/${KORVALEN_DATADIR}")
  endif()
  target_compile_definitions(korvabank PRIVATE KORVALEN_INSTALLED_GAME_FILES="${data_from_tools}")
endif()

korvalen_launcher_path(KORVALEN_LIBEXEC ${KORVALEN_LIBEXECDIR})
korvalen_launcher_path(KORVALEN_SHARE ${KORVALEN_DATADIR})
korvalen_launcher_path(KORVALEN_TOOLS ${KORVALEN_TOOLDIR})
configure_file(${PROJECT_SOURCE_DIR}/dist/korvalen-launcher.sh ${CMAKE_BINARY_DIR}/dist/korvalen @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/korvalen DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every bank ever shipped, so the launcher can tell an unchanged shipped bank from the player's own:
# the committed list of earlier releases and the bank built now. The shipped data is the install's
# component "data": `cmake --install B --component data` installs it alone.
set(KORVALEN_SHIPPED_BANKS ${CMAKE_BINARY_DIR}/dist/shipped-banks.sha256)
add_custom_command(
  OUTPUT ${KORVALEN_SHIPPED_BANKS}
  COMMAND ${CMAKE_COMMAND} -DLIST=${PROJECT_SOURCE_DIR}/dist/shipped-banks.sha256
    -DBANK=${KORVALEN_GAME_DIR}/KORVALEN.ANS -DOUTPUT=${KORVALEN_SHIPPED_BANKS}
    -DVERSION=${PROJECT_VERSION} -P ${PROJECT_SOURCE_DIR}/cmake/shipped_banks.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/dist/shipped-banks.sha256 ${KORVALEN_GAME_DIR}/KORVALEN.ANS
    ${PROJECT_SOURCE_DIR}/cmake/shipped_banks.cmake
  COMMENT "The list of shipped question banks"
  VERBATIM)
add_custom_target(korvalen_shipped_banks ALL DEPENDS ${KORVALEN_SHIPPED_BANKS})
add_dependencies(korvalen_shipped_banks korvalen_question_files)

install(FILES ${KORVALEN_SHIPPED_BANKS}
  ${KORVALEN_GAME_DIR}/KORVALEN.ANS ${KORVALEN_GAME_DIR}/KORVALEN.QUE ${KORVALEN_GAME_DIR}/KORVALEN.CFG
  ${KORVALEN_GAME_DIR}/KORVALEN.SCR ${KORVALEN_GAME_DIR}/KORVALEN.OPN ${KORVALEN_GAME_DIR}/KORVADOC.TXT
  DESTINATION ${KORVALEN_DATADIR} COMPONENT data)

# korvadoc finds the manual beside itself when the game plays in a folder of the player's own, and
# is on the PATH for the player who runs it by hand; both as relative links into the install.
install(CODE "
  function(korvalen_full out dir)
    if(IS_ABSOLUTE \"\${dir}\")
      set(\${out} \"\${dir}\" PARENT_SCOPE)
    else()
      set(\${out} \"\${CMAKE_INSTALL_PREFIX}/\${dir}\" PARENT_SCOPE)
    endif()
  endfunction()
  function(korvalen_link target link)
    get_filename_component(folder \"\${link}\" DIRECTORY)
    file(RELATIVE_PATH rel \"\${folder}\" \"\${target}\")
    message(STATUS \"Installing: \$ENV{DESTDIR}\${link} -> \${rel}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${folder}\")
    file(REMOVE \"\$ENV{DESTDIR}\${link}\")
    file(CREATE_LINK \"\${rel}\" \"\$ENV{DESTDIR}\${link}\" SYMBOLIC)
    # On the install manifest, so removing what was installed removes the links too.
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\$ENV{DESTDIR}\${link}\")
    set(CMAKE_INSTALL_MANIFEST_FILES \"\${CMAKE_INSTALL_MANIFEST_FILES}\" PARENT_SCOPE)
  endfunction()
  korvalen_full(libexec \"${KORVALEN_LIBEXECDIR}\")
  korvalen_full(share \"${KORVALEN_DATADIR}\")
  korvalen_full(bin \"${CMAKE_INSTALL_BINDIR}\")
  korvalen_link(\"\${share}/KORVADOC.TXT\" \"\${libexec}/KORVADOC.TXT\")
  korvalen_link(\"\${libexec}/korvadoc\" \"\${bin}/korvadoc\")
")

# The manual pages go in compressed as Debian wants them (and the Debian changelog, cmake/package.cmake):
# gzip -9n, the best compression and no name or time stamp inside, so two builds give the same bytes.
find_program(KORVALEN_GZIP gzip REQUIRED)
set(KORVALEN_COMPRESSED)
function(korvalen_compressed source out)
  get_filename_component(name "${source}" NAME)
  set(copy ${CMAKE_BINARY_DIR}/dist/compressed/${name})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
    COMMAND ${KORVALEN_GZIP} -9nf ${copy}
    DEPENDS ${source}
    COMMENT "Compressing ${name}"
    VERBATIM)
  set(KORVALEN_COMPRESSED ${KORVALEN_COMPRESSED} ${copy}.gz PARENT_SCOPE)
  set(${out} ${copy}.gz PARENT_SCOPE)
endfunction()
korvalen_compressed(${PROJECT_SOURCE_DIR}/docs/man/korvalen.6 man_korvalen)
korvalen_compressed(${PROJECT_SOURCE_DIR}/docs/man/korvadoc.6 man_korvadoc)
korvalen_compressed(${PROJECT_SOURCE_DIR}/docs/man/korvabank.6 man_korvabank)
add_custom_target(korvalen_compressed_docs ALL DEPENDS ${KORVALEN_COMPRESSED})

# All three in section 6, with the games: Debian puts the pages of the programs in /usr/games there,
# and korvabank is one of them.
install(FILES ${man_korvalen} ${man_korvadoc} ${man_korvabank}
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

# The desktop entry, its icon (drawn after the title screen: the SVG and PNGs rendered from it),
# and the AppStream metadata, named after the component's id.
install(FILES ${PROJECT_SOURCE_DIR}/dist/korvalen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/korvalen.svg
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
foreach(size 16 32 48 64 128 256)
  install(FILES ${PROJECT_SOURCE_DIR}/dist/icons/korvalen-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME korvalen.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/dist/korvalen.metainfo.xml
  DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo RENAME invalid.korvalen.korvalen.metainfo.xml)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/differences.md
  ${PROJECT_SOURCE_DIR}/dist/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
