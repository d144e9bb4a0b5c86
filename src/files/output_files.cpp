// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/output_files.h"

#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "files/files.h"

namespace korvalen::console {

namespace {

namespace fs = std::filesystem;

// What a name leads to: the file's device and inode when it is there, else its full path.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(const fs::path& name) {
  struct stat status {};
  if (::stat(name.c_str(), &status) == 0) return {status.st_dev, status.st_ino, {}};
  std::error_code ec;
  fs::path full = fs::weakly_canonical(fs::absolute(name, ec), ec);
  if (ec) full = fs::absolute(name, ec).lexically_normal();
  return {0, 0, full.string()};
}

}  // namespace

std::string OutputsProblem(const std::vector<std::string>& inputs,
                           const std::vector<std::string>& outputs) {
  std::vector<Identity> written;
  for (size_t o = 0; o < outputs.size(); ++o) {
    const std::string& out = outputs[o];
    // The game's own rules for a file it rewrites: missing, or a regular file that may be written
    // (a link only to the player's own).
    const WriteTarget target = ResolveWriteTarget(out);
    if (!target.refusal.empty()) return out + " cannot be written: " + target.refusal;
    const Identity identity = IdentityOf(target.path);
    for (const std::string& in : inputs) {
      if (IdentityOf(in) == identity) return out + " cannot be written: it is the input " + in;
    }
    for (size_t earlier = 0; earlier < written.size(); ++earlier) {
      if (written[earlier] == identity) {
        return out + " cannot be written: it is also the output " + outputs[earlier];
      }
    }
    written.push_back(identity);
  }
  return {};
}

}  // namespace korvalen::console
