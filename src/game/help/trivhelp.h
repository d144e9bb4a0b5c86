// SPDX-License-Identifier: GPL-3.0-or-later
// TRIVHELP: the seven context help pages, and the start of the manual program from a page.
#pragma once

#include "console/console.h"

namespace korvalen {

using HelpTopic = int;

// Draws the page of topic (1-7; any other number shows page 1) in a box at the top of the screen.
// F1 on the page starts the manual program; any other key closes the page. On return the screen is
// exactly as on entry, the colour is black on light grey and the cursor after the footer.
void ShowHelp(console::Console& console, HelpTopic topic);

// The name of the manual program that F1 on a help page starts.
inline constexpr const char* kManualProgram = "korvadoc";

}  // namespace korvalen
