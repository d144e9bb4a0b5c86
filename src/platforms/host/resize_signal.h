// SPDX-License-Identifier: GPL-3.0-or-later
// SIGWINCH: the terminal may have a new size. The handler only notes it; the size is taken where
// the platform waits.
#pragma once

namespace korvalen::console {

// Clears the note and installs the handler, keeping the one there was; Unwatch puts that back.
void WatchResizeSignal();
void UnwatchResizeSignal();

bool ResizeSignalled();
void ClearResizeSignal();

}  // namespace korvalen::console
