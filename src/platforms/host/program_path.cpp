// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/program_path.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

namespace korvalen::console {

namespace {
// Resolves a program name to a path by testing candidates in order; the first to pass
// IsExecutableFile wins. That test follows symbolic links, and it needs the regular-file check
// because X_OK also succeeds on a folder that may be searched.
bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}
}  // namespace

std::optional<std::string> FindProgram(const std::string& name, const std::string& exeDir,
                                       const char* pathList) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  if (!exeDir.empty() && exeDir.front() == '/') {
    const std::string beside = exeDir + "/" + name;
    if (IsExecutableFile(beside)) return beside;
  }
  if (pathList == nullptr) return std::nullopt;
  std::string_view rest = pathList;
  while (true) {
    const size_t colon = rest.find(':');
    // For "/usr/bin::/opt/" the pieces are "/usr/bin", "" and "/opt/"; the empty one is skipped.
    // The last piece has no colon: substr then takes all that is left.
    const std::string_view dir = rest.substr(0, colon);
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate += '/';
      candidate += name;
      if (IsExecutableFile(candidate)) return candidate;
    }
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return std::nullopt;
}

}  // namespace korvalen::console
