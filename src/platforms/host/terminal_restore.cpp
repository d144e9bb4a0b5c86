// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/terminal_restore.h"

#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "platforms/host/restore_actions.h"

namespace korvalen::console {

namespace {

// Plain data, set up before the restore action is added.
termios gShellModes{};  // the terminal's modes before the game
bool gHaveShellModes = false;
char gRestoreBytes[512];  // leaves the alternate screen, shows the cursor, resets colours
size_t gRestoreLength = 0;

// Puts the terminal back with async-signal-safe calls only.
void RestoreTerminalRaw() {
  if (gRestoreLength > 0) {
    ssize_t ignored = write(STDOUT_FILENO, gRestoreBytes, gRestoreLength);
    (void)ignored;
  }
  if (gHaveShellModes) tcsetattr(STDIN_FILENO, TCSANOW, &gShellModes);
}

}  // namespace

void SaveShellModes() {
  gHaveShellModes = tcgetattr(STDIN_FILENO, &gShellModes) == 0;
}

void ClearRestoreBytes() {
  gRestoreLength = 0;
}

void AppendRestoreBytes(std::string_view bytes) {
  if (gRestoreLength + bytes.size() >= sizeof gRestoreBytes) return;
  std::memcpy(gRestoreBytes + gRestoreLength, bytes.data(), bytes.size());
  gRestoreLength += bytes.size();
}

void ArmTerminalRestore() {
  AddRestoreAction(RestoreTerminalRaw);
}

void DisarmTerminalRestore() {
  RemoveRestoreAction(RestoreTerminalRaw);
}

}  // namespace korvalen::console
