// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/file_test.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>

#include "files/files.h"

namespace korvalen::console {
namespace {

// Checks the regular-file test, the array search and the file helpers against real files and small
// fixed arrays. The tests that need a disk build their own folder under the system's temporary
// folder and remove it as their last step. The searches take a count, a value, a direction and a
// comparison, and give a zero-based index or -1. The writing helpers report through a string,
// where an empty one means success.
TEST(FileExists, RegularFilesOnly) {
  const auto dir = std::filesystem::temp_directory_path() / "korvalen-file-exists";
  std::filesystem::create_directories(dir / "folder");
  // The unnamed stream is destroyed at the end of this statement, so the file is written and
  // closed before it is looked for.
  std::ofstream(dir / ".hidden") << "x";
  EXPECT_TRUE(FileExists((dir / ".hidden").string()));
  EXPECT_FALSE(FileExists((dir / "folder").string()));
  EXPECT_FALSE(FileExists((dir / "missing").string()));
  EXPECT_FALSE(FileExists(""));
  EXPECT_FALSE(FileExists(std::string(65, 'a')));
  EXPECT_FALSE(FileExists("/no/such/drive/KORVALEN.ANS"));
  // The explicit length keeps the zero byte and what follows it; built from the bare literal, the
  // string would end after "bad".
  EXPECT_FALSE(FileExists(std::string("bad\0name", 8)));
  std::filesystem::remove_all(dir);
}

TEST(FindInArray, SinglesEqualForwardAsTheShuffleUsesIt) {
  const std::array<float, 5> order = {3, -1, 7, -1, 2};
  const std::span<const float> s(order);
  EXPECT_EQ(FindInArray(s, 5, 3, 0, 0), 0);
  EXPECT_EQ(FindInArray(s, 5, 2, 0, 0), 4);
  EXPECT_EQ(FindInArray(s, 5, 5, 0, 0), -1);
  EXPECT_EQ(FindInArray(s, 0, 3, 0, 0), -1);
  EXPECT_EQ(FindInArray(s, 4, 2, 0, 0), -1);  // only count elements are looked at
  EXPECT_EQ(FindInArray(s, 99, 2, 0, 0), 4);  // never past the end
}

TEST(FindInArray, CompareAboveAndBelowAndBackwards) {
  const std::array<int16_t, 6> a = {5, -3, 10, 0, -20, 7};
  const std::span<const int16_t> s(a);
  EXPECT_EQ(FindInArray(s, 6, 6, 0, 1), 2);    // first >= 6
  EXPECT_EQ(FindInArray(s, 6, -4, 0, -1), 4);  // first <= -4
  EXPECT_EQ(FindInArray(s, 6, 6, 1, 1), 0);    // from the last: 7 >= 6
  EXPECT_EQ(FindInArray(s, 6, 0, -1, -1), 1);  // from the last: -20 <= 0 after stepping over 7
  EXPECT_EQ(FindInArray(s, 6, 5, 1, 0), 5);
  EXPECT_EQ(FindInArray(s, 6, 11, 0, 1), -1);
}

TEST(FindInArray, OtherTypesAndUnknownTypeCodes) {
  const std::array<int32_t, 3> i32 = {100000, -100000, 5};
  EXPECT_EQ(FindInArray(std::span<const int32_t>(i32), 3, -100000, 0, 0), 1);
  const std::array<double, 3> d = {-0.5, -2.25, 1e300};
  // -0.5 is not <= -1.0 but -2.25 is, so the index is 1.
  EXPECT_EQ(FindInArray(std::span<const double>(d), 3, -1.0, 0, -1), 1);
  EXPECT_EQ(FindInArray(std::span<const double>(d), 3, 1e299, 0, 1), 2);
  // The -0.5 sought is element 0 of the same array, so the -1 comes from the type code -7 matching
  // nothing.
  EXPECT_EQ(FindInArray(std::as_bytes(std::span<const double>(d)), 3, -0.5, 0, 0, -7), -1);
}

TEST(Files, AtomicWriteReplacesWholeAndBytesAtKeepTheRest) {
  const auto dir = std::filesystem::temp_directory_path() / "korvalen-files";
  std::filesystem::create_directories(dir);
  const auto path = dir / "KORVALEN.CFG";
  const std::vector<uint8_t> before = {1, 2, 3, 4, 5};
  ASSERT_EQ(WriteFileAtomically(path, before), "");
  const std::vector<uint8_t> pos = {9, 0};
  ASSERT_EQ(WriteBytesAt(path, 0, pos), "");
  EXPECT_EQ(*ReadFileBytes(path), (std::vector<uint8_t>{9, 0, 3, 4, 5}));
  // This count has to come before korvalen.win is created below, which would make it 2.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temp file left
  EXPECT_NE(WriteFileAtomically(dir / "no-folder" / "x", before), "");
  std::ofstream(dir / "korvalen.win") << "x";
  EXPECT_EQ(FindDataFile(dir, "KORVALEN.WIN").filename(), "korvalen.win");
  EXPECT_EQ(FindDataFile(dir, "KORVALEN.CFG").filename(), "KORVALEN.CFG");
  // With no such file in any case, the name comes back as it was asked for.
  EXPECT_EQ(FindDataFile(dir, "KORVALEN.ANS").filename(), "KORVALEN.ANS");
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace korvalen::console
