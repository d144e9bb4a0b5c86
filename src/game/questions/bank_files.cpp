// SPDX-License-Identifier: GPL-3.0-or-later
#include "game/questions/bank_files.h"

#include <string_view>

#include "console/file_test.h"
#include "console/printable_text.h"
#include "console/program_end.h"
#include "files/files.h"
#include "game/questions/question_bank.h"

namespace korvalen::bank_files {

namespace fs = std::filesystem;

fs::path PathOf(const Game& game, const char* name) {
  return console::FindDataFile(game.folder, name);
}

bool Found(const fs::path& path) {
  const std::string text = path.string();
  // The file test takes names of up to 64 characters, as a player would type one; a data folder
  // deeper in the file system than that is looked at directly rather than reported missing.
  if (text.size() <= 64) return console::FileExists(text);
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

std::string RoleOf(const char* name) {
  const std::string_view n(name);
  if (n == kQuestionFile) return "question file";
  if (n == kOrderFile) return "question order file";
  if (n == kStateFile) return "state file";
  return "file";
}

std::string FolderText(const Game& game) {
  // A folder named with escape sequences must not act on the terminal that shows the notice.
  return console::PrintableText(game.WholeFolder().string());
}

std::string ShownPath(const Game& game, const fs::path& path) {
  const std::string folder = FolderText(game);
  return folder + (folder.ends_with('/') ? "" : "/") + path.filename().string();
}

std::string FileText(const Game& game, const fs::path& path, const char* name) {
  const std::string shown = path.filename().empty() ? name : path.filename().string();
  return "The " + RoleOf(name) + " " + shown + " in " + FolderText(game);
}

namespace {

// A word the shell takes as it stands: as it is when it holds nothing the shell would read, else
// in single quotes.
std::string ShellWord(const std::string& text) {
  const bool plain = !text.empty() && text.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./-+,:@%") == std::string::npos;
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

std::string FreshCommand(const Game& game) {
  return "korvabank fresh " + ShellWord(ShownPath(game, PathOf(game, kQuestionFile)));
}

void MissingFile(const Game& game, const char* name) {
  std::string notice =
      "The " + RoleOf(name) + " " + name + " was not found in " + FolderText(game) + ".";
  const std::string_view n(name);
  if (n == kOrderFile || n == kStateFile) {
    notice += "  " + FreshCommand(game) + " makes it, with a new question order.";
  }
  throw console::Notice(notice);
}

void DamagedFile(const Game& game, const fs::path& path, const char* name,
                 const std::string& problem) {
  throw console::Notice(FileText(game, path, name) + " " + problem + ".");
}

fs::path RequireFile(const Game& game, const char* name) {
  const fs::path path = PathOf(game, name);
  if (!Found(path)) {
    // Something that is there under the name but is no file (a folder, a FIFO that would wait for
    // a writer, a device) is told as what it is.
    std::error_code ec;
    if (fs::exists(path, ec)) DamagedFile(game, path, name, "is not a regular file");
    MissingFile(game, name);
  }
  return path;
}

}  // namespace korvalen::bank_files
