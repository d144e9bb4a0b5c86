// SPDX-License-Identifier: GPL-3.0-or-later
// The running program's own signals, restore actions and other programs, as a platform asks for
// them (console/platform_host.h).
#pragma once

#include "console/platform_host.h"

namespace korvalen::console {

// The one host of the process.
PlatformHost& NativeHost();

}  // namespace korvalen::console
