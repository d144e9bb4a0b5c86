// SPDX-License-Identifier: GPL-3.0-or-later
// Standard input, output and error kept in their places for the whole run.
#pragma once

namespace korvalen::console {

// Opens /dev/null on each of descriptors 0, 1 and 2 that is closed (a program started with
// `2>&-`, say). Called first thing in every program, before anything else is opened: otherwise the
// first file or pipe the program opens would take the closed descriptor's place, and what is meant
// for standard error (a failed save, told after the game) would go into it.
void OpenClosedStandardStreams();

}  // namespace korvalen::console
