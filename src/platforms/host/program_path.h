// SPDX-License-Identifier: GPL-3.0-or-later
// Where another program is found. Never through a shell and never in the current directory, so a
// file that happens to lie in the game's folder is not run by accident.
#pragma once

#include <optional>
#include <string>

namespace korvalen::console {

// A name with a slash is used as it is. A bare name is looked for beside the running executable
// (exeDir), then in each absolute folder of pathList (the PATH variable; empty and relative
// entries, which would mean the current directory, are skipped). Only an executable regular file
// counts.
std::optional<std::string> FindProgram(const std::string& name, const std::string& exeDir,
                                       const char* pathList);

}  // namespace korvalen::console
