# Installing: the real programs in libexec (korvadoc beside korvalen, where the game looks for it),
# a launcher named korvalen on the PATH, the shipped data, the manual pages and a desktop entry.
include(GNUInstallDirs)

set(KORVALEN_LIBEXEC ${CMAKE_INSTALL_FULL_LIBEXECDIR}/korvalen)
set(KORVALEN_SHARE ${CMAKE_INSTALL_FULL_DATADIR}/korvalen)

foreach(program korvalen korvadoc)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/korvalen)
  endif()
endforeach()
if(TARGET korvabank)
  install(TARGETS korvabank RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

configure_file(${PROJECT_SOURCE_DIR}/dist/korvalen-launcher.sh ${CMAKE_BINARY_DIR}/dist/korvalen @ONLY)
install(PROGRAMS ${CMAKE_BINARY_DIR}/dist/korvalen DESTINATION ${CMAKE_INSTALL_BINDIR})

# Every bank we ever shipped, so the launcher can tell an unchanged shipped bank from the player's own.
install(FILES ${PROJECT_SOURCE_DIR}/dist/shipped-banks.sha256 DESTINATION ${CMAKE_INSTALL_DATADIR}/korvalen)
install(CODE "
  foreach(f KORVALEN.ANS KORVALEN.QUE KORVALEN.CFG KORVALEN.SCR KORVALEN.OPN korvalen-manual.txt)
    if(EXISTS \"${KORVALEN_GAME_DIR}/\${f}\")
      file(INSTALL \"${KORVALEN_GAME_DIR}/\${f}\" DESTINATION \"\$ENV{DESTDIR}${KORVALEN_SHARE}\")
    endif()
  endforeach()
")

install(FILES ${PROJECT_SOURCE_DIR}/docs/man/korvalen.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${PROJECT_SOURCE_DIR}/docs/man/korvabank.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/dist/korvalen.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
