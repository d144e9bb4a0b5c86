#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages a script needs, only those that are missing (with sudo when not root).
#   scripts/deps.sh game       what building and playing the game needs, nothing more
#   scripts/deps.sh all        that, and what the tests, benchmarks, sanitizers, fuzz targets and
#                              style checks need (also with no argument)
#   scripts/deps.sh package    what making and checking the Debian package needs (with game)
#   scripts/deps.sh debootstrap    what trying the package on a fresh Debian needs
#   scripts/deps.sh web        what the browser tab's build and its tests need (scripts/web)
set -euo pipefail

# The game: a compiler, CMake, pkg-config, ncursesw and SDL2 (ncurses-term: the terminfo entries
# of the terminals people play in, tmux-256color among them).
# The window's glyphs are GNU Unifont's (unifont), read at build time; libx11-dev for the way its
# wait watches the X display; zlib1g-dev for reading its icon's PNG at build time.
game=(g++ cmake make pkg-config libncurses-dev ncurses-term libsdl2-dev unifont libx11-dev
      zlib1g-dev)

# Everything else: GoogleTest and libvterm (the tests; tmux for the installed game's test), Google
# Benchmark, clang with its runtime for the fuzz targets and the Clang builds of the CI, and
# clang-format and clang-tidy for scripts/check-style; Xvfb and xdotool for the window's end-to-end
# tests and benchmark, ImageMagick for its pictures (scripts/window-screenshots).
rest=(libgtest-dev libgmock-dev libvterm-dev tmux libbenchmark-dev clang libclang-rt-dev
      clang-format-14 clang-tidy-14 xvfb xdotool imagemagick)

# The Debian package: dpkg-shlibdeps and dpkg-buildflags, file (which CPack asks), lintian and the
# AppStream validator.
package=(dpkg-dev file lintian appstream)
# A fresh Debian to try the package on (scripts/try-package).
chroot=(debootstrap)
# The browser tab: emscripten (with the compiler and CMake the native half needs, and Unifont for
# its glyph table), Chromium for its tests and benchmark, node and npm for puppeteer-core. A node
# that is there already (node and npm from elsewhere) is taken as it is.
web=(g++ cmake make unifont emscripten chromium)
command -v node > /dev/null || web+=(nodejs)
command -v npm > /dev/null || web+=(npm)

packages=()
[ $# -gt 0 ] || set -- all
for group in "$@"; do
  case "$group" in
    game) packages+=("${game[@]}") ;;
    all) packages+=("${game[@]}" "${rest[@]}") ;;
    package) packages+=("${package[@]}") ;;
    debootstrap) packages+=("${chroot[@]}") ;;
    web) packages+=("${web[@]}") ;;
    *)
      echo "usage: scripts/deps.sh game|all|package|debootstrap|web ..." >&2
      exit 2
      ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
fi
