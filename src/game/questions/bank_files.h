// SPDX-License-Identifier: GPL-3.0-or-later
// How the question bank finds its three files and words what it tells about them.
#pragma once

#include <filesystem>
#include <string>

#include "game/core/game_state.h"

namespace korvalen::bank_files {

// The file in the data folder under its fixed name, or its lower-case copy.
std::filesystem::path PathOf(const Game& game, const char* name);

// The file test made before each of the three files is opened.
bool Found(const std::filesystem::path& path);

// "question file", "question order file" or "state file".
std::string RoleOf(const char* name);

// The data folder as the player would look for it: absolute, without a trailing slash.
std::string FolderText(const Game& game);

// The file's name in the data folder as FolderText shows it: /home/ann/korvalen/KORVALEN.CFG.
std::string ShownPath(const Game& game, const std::filesystem::path& path);

// "The question file KORVALEN.ANS in /home/ann/korvalen" - the start of every notice on a file.
std::string FileText(const Game& game, const std::filesystem::path& path, const char* name);

// The command that gives the data folder a new question order, the state at its start and the
// game's pictures and manual, with the folder's own paths:
// "korvabank fresh /home/ann/mybank/KORVALEN.ANS" (a path the shell would split comes quoted).
std::string FreshCommand(const Game& game);

// Ends the program: the file is not in the data folder. For the order and the state file the
// notice names the command that makes it.
[[noreturn]] void MissingFile(const Game& game, const char* name);

// Ends the program: the file is there, but no game can be played with it.
[[noreturn]] void DamagedFile(const Game& game, const std::filesystem::path& path, const char* name,
                              const std::string& problem);

// Checks that the file exists and is a regular file (else ends the program) and returns its path.
std::filesystem::path RequireFile(const Game& game, const char* name);

}  // namespace korvalen::bank_files
