// SPDX-License-Identifier: GPL-3.0-or-later
// What a platform must give back when the process ends on a path that skips its destructor: a
// crash signal, or std::exit. A platform adds its actions once it has taken the terminal or the
// screen, and takes them away once it has given them back the ordinary way.
#pragma once

namespace korvalen::console {

// Puts back what a platform took (the terminal's modes, the screen). A crash signal runs it in the
// signal handler: it may make async-signal-safe calls only.
using RestoreAction = void (*)();
inline constexpr int kMaxRestoreActions = 4;

// False when kMaxRestoreActions actions are added already. An action added runs at most once.
bool AddRestoreAction(RestoreAction action);
void RemoveRestoreAction(RestoreAction action);
// Runs every action added and not yet run or removed. Async-signal-safe: the crash signals' handler
// calls it.
void RunRestoreActions();

// std::exit leaves without the destructors of what main holds: the owner set here is given back
// then through restore(owner), the full ordinary way (no signal is in the way at that point). One
// owner at a time; a later one takes the place of an earlier.
using ExitRestore = void (*)(void* owner);
void RestoreAtExit(ExitRestore restore, void* owner);
// The owner gave itself back: nothing is left to do at exit for it.
void CancelRestoreAtExit(void* owner);

}  // namespace korvalen::console
