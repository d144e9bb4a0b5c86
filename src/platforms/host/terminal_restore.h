// SPDX-License-Identifier: GPL-3.0-or-later
// The terminal as the shell had it, kept where a crash signal's handler can put it back: its modes,
// and the bytes that leave the alternate screen, show the cursor and reset the colours (which the
// platform takes from the terminal's own description).
#pragma once

#include <string_view>

namespace korvalen::console {

// Notes the terminal's modes on standard input as they are now, before the platform changes them.
void SaveShellModes();
// The bytes written to standard output on the way back; a part that no longer fits is left out.
void ClearRestoreBytes();
void AppendRestoreBytes(std::string_view bytes);
// From Arm until Disarm, a crash signal writes those bytes and puts the modes back (a restore
// action, see restore_actions.h).
void ArmTerminalRestore();
void DisarmTerminalRestore();

}  // namespace korvalen::console
