// SPDX-License-Identifier: GPL-3.0-or-later
// The files a tool's command writes, checked before it writes any of them: an output is never one
// of the command's inputs, never another of its outputs, and never anything but a missing or
// regular file that may be written (a device, a FIFO or a folder is not replaced).
#pragma once

#include <string>
#include <vector>

namespace korvalen::console {

// Why the outputs cannot all be written ("OUT is also the input IN"), or an empty string when they
// can. Names that lead to the same file (a link, a hard link, "./x" and "x") count as the same.
std::string OutputsProblem(const std::vector<std::string>& inputs,
                           const std::vector<std::string>& outputs);

}  // namespace korvalen::console
