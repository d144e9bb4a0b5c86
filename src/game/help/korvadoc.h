// SPDX-License-Identifier: GPL-3.0-or-later
// korvadoc, the game's manual program: a full-screen viewer of the manual in the game's own look
// (80x25, code page 437, black on light grey in a single-line frame like the help pages). The help
// pages start it with F1; it runs on its own too. Everything but the terminal itself is here, so
// its behaviour can be tried on the virtual platform.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/console.h"

namespace korvalen::korvadoc {

// The manual's file in the game folder (a lower-case korvadoc.txt is found too).
inline constexpr const char* kManualFile = "KORVADOC.TXT";

// The manual's text area: rows 2-23, columns 2-79 inside the frame.
inline constexpr int kTextWidth = 78;
inline constexpr int kTextRows = 22;

// UTF-8 text to the lines the viewer shows, in code page 437: tabs to the next multiple of 8,
// carriage returns dropped, lines longer than `width` wrapped at a blank (or cut where there is
// none), characters without a code page 437 form shown as "?".
std::vector<std::string> LayoutManual(std::string_view utf8, int width = kTextWidth);

// Where the manual is looked for: the file named on the command line alone, or else KORVADOC.TXT
// and korvadoc.txt in the current folder, then beside the program.
std::vector<std::filesystem::path> ManualCandidates(
    const std::optional<std::filesystem::path>& given, const std::filesystem::path& currentDir,
    const std::filesystem::path& programDir);

struct ManualText {
  std::filesystem::path path;
  std::vector<std::string> lines;
};

// The first candidate that is a readable regular file, laid out; nothing when none is.
std::optional<ManualText> LoadManual(const std::vector<std::filesystem::path>& candidates);

// A heading: a line that starts at its first column and holds capitals but no small letters.
bool IsHeading(std::string_view line);

// Shows the lines from the top and scrolls with Up/Down, PgUp/PgDn (and Space), Home/End until Esc
// or Q closes it.
void ViewManual(console::Console& console, const std::vector<std::string>& lines);

// Says that the manual could not be found, where it was looked for, and waits for a key.
void ShowManualMissing(console::Console& console,
                       const std::vector<std::filesystem::path>& candidates);

// The whole program behind its terminal: 0 when the manual was shown and closed, 1 when it could
// not be found.
int RunKorvadoc(console::Console& console, const std::vector<std::filesystem::path>& candidates);

// The line korvadoc writes to its error output when the manual was missing.
std::string MissingManualMessage(const std::vector<std::filesystem::path>& candidates);

}  // namespace korvalen::korvadoc
