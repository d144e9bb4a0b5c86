// SPDX-License-Identifier: GPL-3.0-or-later
#include "platforms/host/program_path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "files/executable_dir.h"

namespace korvalen::console {
namespace {

namespace fs = std::filesystem;

// Builds a small tree of scripts under /tmp for each test and checks which path FindProgram picks
// for a name, given the game's folder and a PATH string. SetUp makes the tree and notes the
// current directory; TearDown puts both back. ExecutableDir is checked apart from the tree,
// against the running process.
class FindProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korvalen-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    for (const char* d : {"game", "bin", "other", "cwd"}) fs::create_directory(root / d);
    MakeFile("game/korvadoc", 0755);
    MakeFile("bin/korvadoc", 0755);
    MakeFile("bin/tool", 0755);
    MakeFile("other/notes", 0644);
    // No other folder holds this name, so a search that finds it must have looked in the current
    // directory.
    MakeFile("cwd/stray", 0755);
    fs::create_directory(root / "bin/folder");
    saved = fs::current_path();
  }
  void TearDown() override {
    // Leave the tree before it is removed, or the process would stay in a deleted folder.
    fs::current_path(saved);
    fs::remove_all(root);
  }
  void MakeFile(const std::string& name, mode_t mode) {
    std::ofstream(root / name) << "#!/bin/sh\n";
    // The umask trims the mode of a newly created file but not one set by chmod.
    chmod((root / name).c_str(), mode);
  }
  std::string P(const std::string& name) const { return (root / name).string(); }

  fs::path root;
  fs::path saved;
};

TEST_F(FindProgramTest, ABareNameIsFoundBesideTheExecutableFirst) {
  const std::string path = P("bin") + ":" + P("other");
  EXPECT_EQ(FindProgram("korvadoc", P("game"), path.c_str()), P("game/korvadoc"));
}

TEST_F(FindProgramTest, ThenOnThePath) {
  // The slash after bin must not be doubled in the result: bin/ and tool give bin/tool.
  const std::string path = P("other") + ":" + P("bin") + "/";
  EXPECT_EQ(FindProgram("tool", P("game"), path.c_str()), P("bin/tool"));
  EXPECT_EQ(FindProgram("korvadoc", "", path.c_str()), P("bin/korvadoc"));
}

TEST_F(FindProgramTest, NeverInTheCurrentDirectory) {
  fs::current_path(root / "cwd");
  // Empty and relative entries of PATH would mean the current directory.
  EXPECT_EQ(FindProgram("stray", P("game"), ":.:cwd::"), std::nullopt);
  EXPECT_EQ(FindProgram("stray", "", nullptr), std::nullopt);
  EXPECT_EQ(FindProgram("stray", ".", nullptr), std::nullopt);
}

TEST_F(FindProgramTest, OnlyExecutableRegularFilesCount) {
  const std::string path = P("other") + ":" + P("bin");
  EXPECT_EQ(FindProgram("notes", P("game"), path.c_str()), std::nullopt);
  // A folder usually has execute bits too, so testing those alone would let this one through.
  EXPECT_EQ(FindProgram("folder", P("game"), path.c_str()), std::nullopt);
  EXPECT_EQ(FindProgram("missing", P("game"), path.c_str()), std::nullopt);
  EXPECT_EQ(FindProgram("", P("game"), path.c_str()), std::nullopt);
}

TEST_F(FindProgramTest, ANameWithASlashIsUsedAsItIs) {
  EXPECT_EQ(FindProgram(P("bin/tool"), P("game"), ""), P("bin/tool"));
  EXPECT_EQ(FindProgram(P("other/notes"), P("game"), ""), std::nullopt);
  fs::current_path(root);
  // A relative name comes back as given, not made absolute; it resolves here because the current
  // directory is the root.
  EXPECT_EQ(FindProgram("cwd/stray", P("game"), ""), "cwd/stray");
}

TEST(ExecutableDirTest, IsTheFolderOfThisTest) {
  const std::string dir = ExecutableDir();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.front(), '/');
  EXPECT_TRUE(fs::is_directory(dir));
  EXPECT_EQ(fs::path(dir), fs::canonical("/proc/self/exe").parent_path());
}

}  // namespace
}  // namespace korvalen::console
