// SPDX-License-Identifier: GPL-3.0-or-later
// Both writers of the file layer (the whole-file rewrite and the write in place) respect what they
// find under the name: a file keeps its mode, a read-only one is not written, a link is written
// through only to a regular file the player owns, and anything that is no regular file is refused.
// A refused write changes nothing at all.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "files/files.h"

namespace korvalen::console {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

const Bytes kOld = {'o', 'l', 'd', '!'};
const Bytes kNew = {'N', 'E'};

class FileRespect : public ::testing::TestWithParam<bool> {
 protected:
  FileRespect() {
    std::string pattern = (fs::temp_directory_path() / "korvalen-respect-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
    fs::create_directory(folder / "elsewhere");
  }
  ~FileRespect() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  // The writer under test: the whole-file rewrite, or the write in place at offset 0.
  std::string WriteIt(const fs::path& path) {
    return GetParam() ? WriteFileAtomically(path, kNew) : WriteBytesAt(path, 0, kNew);
  }
  // What the writer makes of kOld: the new file, or the first bytes replaced.
  Bytes Written() const { return GetParam() ? kNew : Bytes{'N', 'E', 'd', '!'}; }
  void Put(const fs::path& path, const Bytes& bytes, unsigned mode) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    ::chmod(path.c_str(), mode);
  }
  static Bytes Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  static unsigned ModeOf(const fs::path& path) {
    struct stat s {};
    return ::lstat(path.c_str(), &s) == 0 ? s.st_mode & 0777 : 0;
  }
  std::vector<std::string> Names(const fs::path& in) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(in)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  fs::path folder;
};

TEST_P(FileRespect, AFileKeepsItsMode) {
  for (unsigned mode : {0600u, 0640u, 0664u, 0200u}) {
    const fs::path file = folder / "KORVALEN.X";
    Put(file, kOld, mode);
    EXPECT_EQ(WriteIt(file), "") << std::oct << mode;
    EXPECT_EQ(ModeOf(file), mode) << std::oct << mode;
    ::chmod(file.c_str(), 0600);
    EXPECT_EQ(Read(file), Written()) << std::oct << mode;
  }
}

// Even the superuser, whom the permissions do not stop, leaves a read-only file alone.
TEST_P(FileRespect, AReadOnlyFileIsNotWritten) {
  const fs::path file = folder / "KORVALEN.X";
  Put(file, kOld, 0444);
  EXPECT_EQ(WriteIt(file), "the file is read-only");
  EXPECT_EQ(ModeOf(file), 0444u);
  EXPECT_EQ(Read(file), kOld);
  EXPECT_EQ(Names(folder), (std::vector<std::string>{"KORVALEN.X", "elsewhere"}));
}

TEST_P(FileRespect, ALinkToTheirOwnFileIsWrittenThroughAndStaysALink) {
  const fs::path target = folder / "elsewhere" / "real";
  Put(target, kOld, 0640);
  const fs::path link = folder / "KORVALEN.X";
  fs::create_symlink("elsewhere/real", link);
  EXPECT_EQ(WriteIt(link), "");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "elsewhere/real");
  EXPECT_EQ(Read(target), Written());
  EXPECT_EQ(ModeOf(target), 0640u);
  // The temporary file stood beside the target, and nothing is left of it.
  EXPECT_EQ(Names(folder / "elsewhere"), std::vector<std::string>{"real"});
}

struct Refused {
  const char* name;
  // Makes what stands under the name; returns the file that must stay as it was (may be empty).
  std::function<fs::path(const fs::path& root, const fs::path& name)> make;
  std::string why;
};

// Everything under the name is left exactly as it was, the temporary file included.
TEST_P(FileRespect, WhatIsNoRegularFileOfThePlayersIsRefused) {
  const std::vector<Refused> cases = {
      {"ALinkToAnotherUsersFile",
       [](const fs::path& root, const fs::path& name) {
         // The file of another user: made here and given away (as the superuser), or one of the
         // system's (which no other user can write anyway).
         fs::path target = root / "elsewhere" / "theirs";
         if (::geteuid() == 0) {
           std::ofstream(target) << "old!";
           if (::chown(target.c_str(), 65534, 65534) != 0) return fs::path();
         } else {
           target = "/etc/passwd";
         }
         fs::create_symlink(target, name);
         return target;
       },
       "it is a link to a file that is not yours"},
      {"ALinkToAFolder",
       [](const fs::path& root, const fs::path& name) {
         fs::create_symlink(root / "elsewhere", name);
         return fs::path();
       },
       "it is a link to something that is not a regular file"},
      {"ALinkToNothing",
       [](const fs::path& root, const fs::path& name) {
         fs::create_symlink(root / "elsewhere" / "missing", name);
         return fs::path();
       },
       "it is a link to nothing that can be written"},
      {"AFifo",
       [](const fs::path&, const fs::path& name) {
         ::mkfifo(name.c_str(), 0644);
         return fs::path();
       },
       "it is not a regular file"},
      {"AFolder",
       [](const fs::path&, const fs::path& name) {
         fs::create_directory(name);
         return fs::path();
       },
       std::strerror(EISDIR)},
  };
  for (const Refused& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path name = folder / "KORVALEN.X";
    const fs::path kept = c.make(folder, name);
    const fs::file_status before = fs::symlink_status(name);
    const Bytes keptBytes = kept.empty() ? Bytes{} : Read(kept);
    EXPECT_EQ(WriteIt(name), c.why);
    EXPECT_EQ(fs::symlink_status(name).type(), before.type());
    if (!kept.empty()) {
      EXPECT_EQ(Read(kept), keptBytes);
    }
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"KORVALEN.X", "elsewhere"}));
    EXPECT_FALSE(fs::exists(folder / "elsewhere" / "missing"));
    fs::remove_all(name);
    for (const auto& e : fs::directory_iterator(folder / "elsewhere")) fs::remove(e.path());
  }
}

INSTANTIATE_TEST_SUITE_P(Writers, FileRespect, ::testing::Bool(),
                         [](const auto& writer) { return writer.param ? "Rewrite" : "InPlace"; });

}  // namespace
}  // namespace korvalen::console
