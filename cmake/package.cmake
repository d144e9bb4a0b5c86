# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package, laid out as Debian's games policy wants it:
#   cmake -S . -B build-deb -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr
#   cmake --build build-deb && (cd build-deb && cpack -G DEB)
# makes korvalen_<version>-<release>_<arch>.deb: the commands in /usr/games, the data in
# /usr/share/games/korvalen, stripped programs and the libraries they need as dependencies.
# scripts/package does that and checks the package with lintian (docs/packaging.md).

# The project has no address of its own yet: whoever makes a package for others names themselves.
set(KORVALEN_PACKAGE_MAINTAINER "The Korvalen developers <maintainer@korvalen.invalid>"
  CACHE STRING "The Debian package's maintainer, as Name <address>")
set(KORVALEN_PACKAGE_RELEASE 1 CACHE STRING "The Debian revision of the package")

# The Debian changelog, in /usr/share/doc/korvalen as changelog.Debian.gz.
configure_file(${PROJECT_SOURCE_DIR}/dist/changelog.Debian.in ${CMAKE_BINARY_DIR}/dist/changelog.Debian @ONLY)
korvalen_compressed(${CMAKE_BINARY_DIR}/dist/changelog.Debian changelog)
add_custom_target(korvalen_changelog ALL DEPENDS ${changelog})
install(FILES ${changelog} DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME korvalen)
set(CPACK_PACKAGE_VENDOR "The Korvalen developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KORVALEN_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode sports-trivia quiz for one to four players")
set(CPACK_STRIP_FILES ON)
# The package installs for the whole system, as the build's prefix should then be.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${KORVALEN_PACKAGE_RELEASE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KORVALEN_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Korvalen is a sports-trivia quiz for one to four players who share a\n"
  "keyboard, made after a 1990s DOS game for today's text terminals and\n"
  "desktops. A game has ten rounds, and in every round each player takes one\n"
  "turn: a spinner sets what the coming question is worth, the four answers\n"
  "stand alone for about three seconds, then the question appears and a bar\n"
  "counts down twenty seconds. The quicker the right answer, the more points.\n"
  "\n"
  "600 questions over 17 sports come with the game, the five best scores are\n"
  "kept, and korvabank makes question banks of your own. The game plays in a\n"
  "terminal of 80 columns and 25 rows, or in a window of its own that shows\n"
  "the PC's text mode (the desktop entry opens that), and plays the PC\n"
  "speaker's sounds through the sound card.")
string(JOIN "" CPACK_DEBIAN_PACKAGE_DESCRIPTION ${CPACK_DEBIAN_PACKAGE_DESCRIPTION})

include(CPack)
