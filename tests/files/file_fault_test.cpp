// SPDX-License-Identifier: GPL-3.0-or-later
// The file layer under real write failures, injected at each step of a write: the old file stays
// whole, no temporary file is left behind, the failure is told in the system's words, and the next
// write works again.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/files.h"

namespace korvalen::console {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

struct Fault {
  const char* name;
  FileStep step;
  int error;
  size_t bytesFirst;
};

class FileFaultTest : public ::testing::TestWithParam<Fault> {
 protected:
  FileFaultTest() {
    std::string pattern = (fs::temp_directory_path() / "korvalen-fault-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
  }
  ~FileFaultTest() override {
    ClearFileFaults();
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  void Write(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  Bytes Read(const fs::path& path) { return ReadFileBytes(path).value_or(Bytes{}); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    return names;
  }
  fs::path folder;
};

const Bytes kOld = {'o', 'l', 'd', ' ', 't', 'a', 'b', 'l', 'e', '\r', '\n'};
const Bytes kNew(300, 'n');

TEST_P(FileFaultTest, AWholeFileRewriteKeepsTheOldFile) {
  const Fault f = GetParam();
  const fs::path path = folder / "KORVALEN.WIN";
  Write(path, kOld);
  InjectFileFault(f.step, f.error, 1, f.bytesFirst);
  EXPECT_EQ(WriteFileAtomically(path, kNew), std::strerror(f.error));
  EXPECT_EQ(Read(path), kOld);
  EXPECT_EQ(Names(), std::vector<std::string>{"KORVALEN.WIN"});
  // The fault struck once; the next write goes through.
  EXPECT_EQ(WriteFileAtomically(path, kNew), "");
  EXPECT_EQ(Read(path), kNew);
}

TEST_P(FileFaultTest, AWholeFileThatWasNotThereIsNotMadeHalf) {
  const Fault f = GetParam();
  const fs::path path = folder / "KORVALEN.QUE";
  InjectFileFault(f.step, f.error, 1, f.bytesFirst);
  EXPECT_EQ(WriteFileAtomically(path, kNew), std::strerror(f.error));
  EXPECT_TRUE(Names().empty());
}

TEST_P(FileFaultTest, AWriteInPlaceLeavesTheRestOfTheFile) {
  const Fault f = GetParam();
  if (f.step == FileStep::kRename) GTEST_SKIP() << "a write in place renames nothing";
  // Two bytes within a block the file already has never meet a full disk half-way.
  if (f.bytesFirst > 0) GTEST_SKIP() << "the word is written whole or not at all";
  const fs::path path = folder / "KORVALEN.CFG";
  Write(path, {7, 0, 'r', 'e', 's', 't'});
  InjectFileFault(f.step, f.error, 1, f.bytesFirst);
  EXPECT_EQ(WriteBytesAt(path, 0, {{9, 0}}), std::strerror(f.error));
  const Bytes after = Read(path);
  ASSERT_EQ(after.size(), 6u);
  // A failed sync may still leave the new word in the file; never anything else.
  if (f.step == FileStep::kSync) {
    EXPECT_TRUE(after[0] == 7 || after[0] == 9);
  } else {
    EXPECT_EQ(after[0], 7);
  }
  EXPECT_EQ(Bytes(after.begin() + 1, after.end()), (Bytes{0, 'r', 'e', 's', 't'}));
  EXPECT_EQ(Names(), std::vector<std::string>{"KORVALEN.CFG"});
}

INSTANTIATE_TEST_SUITE_P(
    Steps, FileFaultTest,
    ::testing::Values(Fault{"FolderCannotBeWritten", FileStep::kOpen, EROFS, 0},
                      Fault{"NoSpaceAtTheFirstByte", FileStep::kWrite, ENOSPC, 0},
                      Fault{"NoSpaceHalfWay", FileStep::kWrite, ENOSPC, 150},
                      Fault{"SyncFails", FileStep::kSync, EIO, 0},
                      Fault{"RenameFails", FileStep::kRename, EACCES, 0}),
    [](const ::testing::TestParamInfo<Fault>& p) { return std::string(p.param.name); });

TEST(FileFaults, StrikeAsManyTimesAsAskedAndCanBeTakenBack) {
  const fs::path folder =
      fs::temp_directory_path() / ("korvalen-faults-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  InjectFileFault(FileStep::kWrite, ENOSPC, 2);
  EXPECT_NE(WriteFileAtomically(folder / "a", kNew), "");
  EXPECT_NE(WriteBytesAt(folder / "b", 0, kNew), "");
  EXPECT_EQ(WriteFileAtomically(folder / "a", kNew), "");
  InjectFileFault(FileStep::kOpen, EROFS, 5);
  ClearFileFaults();
  EXPECT_EQ(WriteBytesAt(folder / "b", 0, kNew), "");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace korvalen::console
