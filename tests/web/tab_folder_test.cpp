// SPDX-License-Identifier: GPL-3.0-or-later
// The tab's game folder on every visit, by the installed launcher's rules, and the hash that tells
// a bank the game shipped from the player's own.
#include "tab_folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/files.h"
#include "game/questions/question_bank.h"
#include "sha256.h"

namespace korvalen {
namespace {

namespace fs = std::filesystem;

// Sha256Hex takes a view of bytes and returns lower-case hex, the form in which the list of
// shipped banks holds its hashes.
TEST(Sha256Test, GivesTheHashesOfTheStandard) {
  auto hex = [](const std::string& s) {
    return Sha256Hex({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  };
  EXPECT_EQ(hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // 56 bytes: the length no longer fits the first block.
  EXPECT_EQ(hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  // 1000 bytes are 15 full blocks of 64 and 40 bytes over, so this one covers many blocks in a row
  // with the padding fitting the last.
  EXPECT_EQ(hex(std::string(1000, 'a')),
            "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3");
}

std::vector<uint8_t> Bank(int count, uint8_t fill) {
  // Made whole, then its count written little-endian: GCC 12 warns falsely (-Warray-bounds) of a
  // vector of two bytes resized.
  std::vector<uint8_t> bank(2 + static_cast<size_t>(count) * kRecordSize, fill);
  // A count of 300 (0x012C) would give 0x2C here and 0x01 in the next byte; 45 gives 45 and 0.
  bank[0] = static_cast<uint8_t>(count & 0xFF);
  bank[1] = static_cast<uint8_t>((count >> 8) & 0xFF);
  return bank;
}

// One byte per character with no closing zero: "my order" becomes 8 bytes.
std::vector<uint8_t> Bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

class TabFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it chose over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/korvalen-tab-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    root_ = name;
    folder_ = root_ / "folder";
    site_ = root_ / "site";
    fs::create_directories(folder_);
    fs::create_directories(site_);
    Put(site_ / kQuestionFile, Bank(45, 'n'));
    Put(site_ / kOrderFile, Bytes("shipped order"));
    // Unlike both the fresh state {1, 0} and the {5, 0} a test uses for the player's, so a state
    // copied from the site can be recognised.
    Put(site_ / kStateFile, {0xFF, 0x7F});
    Put(site_ / "KORVALEN.SCR", Bytes("game screen"));
    Put(site_ / "KORVALEN.OPN", Bytes("title screen"));
    Put(site_ / "KORVADOC.TXT", Bytes("manual"));
    // The bank of an earlier release (filled with 'o') was shipped too.
    Put(site_ / kShippedBanksFile,
        Bytes("# every bank shipped\n" + Sha256Hex(Bank(41, 'o')) + "  KORVALEN.ANS 0.9\n" +
              Sha256Hex(Bank(45, 'n')) + "  KORVALEN.ANS 1.0\n"));
  }
  void TearDown() override { fs::remove_all(root_); }

  // WriteFileAtomically returns an error text, empty on success. A failed ASSERT leaves only Put;
  // the calling test is marked failed but runs on.
  static void Put(const fs::path& path, const std::vector<uint8_t>& bytes) {
    ASSERT_EQ(console::WriteFileAtomically(path, bytes), "");
  }
  // A file that can't be read comes back as no bytes, the same as an empty one.
  static std::vector<uint8_t> Read(const fs::path& path) {
    return console::ReadFileBytes(path).value_or(std::vector<uint8_t>{});
  }
  // Seeded afresh with 7 on each call, so the random numbers are the same on every run. The result
  // lists the problems met and is empty when all went well.
  std::vector<std::string> Prepare() {
    console::Random random(7);
    return PrepareTabFolder(folder_, site_, random);
  }

  fs::path root_, folder_, site_;
};

TEST_F(TabFolderTest, ANewFolderGetsTheSitesFilesAndAnOrderOfItsOwn) {
  EXPECT_TRUE(Prepare().empty());
  EXPECT_EQ(Read(folder_ / kQuestionFile), Bank(45, 'n'));
  for (const char* name : {"KORVALEN.SCR", "KORVALEN.OPN", "KORVADOC.TXT"})
    EXPECT_EQ(Read(folder_ / name), Read(site_ / name)) << name;
  // An order of the 45 record numbers, each once, and the state at its start.
  const auto order = Read(folder_ / kOrderFile);
  // Four bytes for each record number, 180 in all. The loop below reads that many, so a wrong size
  // has to stop the test here.
  ASSERT_EQ(order.size(), 45u * 4);
  // 46 places, so that record number 45 is a valid index; place 0 stays unused.
  std::vector<bool> seen(46, false);
  for (size_t i = 0; i < 45; ++i) {
    // The order file holds its record numbers as 32-bit floats, low byte first.
    const float v = std::bit_cast<float>(console::ReadLe32(order.data() + 4 * i));
    // Both bounds are ASSERTs because v becomes an index into seen. With 45 values in 1 to 45 and
    // no repeats, no number can be missing.
    ASSERT_GE(v, 1);
    ASSERT_LE(v, 45);
    EXPECT_FALSE(seen[static_cast<size_t>(v)]);
    seen[static_cast<size_t>(v)] = true;
  }
  // The site's state is {0xFF, 0x7F}, so this one was made new and not copied.
  EXPECT_EQ(Read(folder_ / kStateFile), (std::vector<uint8_t>{1, 0}));
}

TEST_F(TabFolderTest, ThePlayersOrderStateAndScoresStayAndTheSiteFilesFollowTheSite) {
  Put(folder_ / kQuestionFile, Bank(45, 'n'));
  Put(folder_ / kOrderFile, Bytes("my order"));
  Put(folder_ / kStateFile, {5, 0});
  Put(folder_ / "KORVALEN.WIN", Bytes("my scores"));
  Put(folder_ / "korvalen.opn", Bytes("an old title"));
  EXPECT_TRUE(Prepare().empty());
  EXPECT_EQ(Read(folder_ / kOrderFile), Bytes("my order"));
  EXPECT_EQ(Read(folder_ / kStateFile), (std::vector<uint8_t>{5, 0}));
  EXPECT_EQ(Read(folder_ / "KORVALEN.WIN"), Bytes("my scores"));
  // Under the name the player's copy has.
  EXPECT_EQ(Read(folder_ / "korvalen.opn"), Bytes("title screen"));
  // Holds only where file names are case-sensitive; elsewhere the lower-case copy would answer to
  // this name too.
  EXPECT_FALSE(fs::exists(folder_ / "KORVALEN.OPN"));
}

TEST_F(TabFolderTest, AShippedBankLeftUnchangedIsReplacedAndThePlayersOwnStays) {
  Put(folder_ / kQuestionFile, Bank(41, 'o'));
  Put(folder_ / kOrderFile, Bytes("my order"));
  EXPECT_TRUE(Prepare().empty());
  EXPECT_EQ(Read(folder_ / kQuestionFile), Bank(45, 'n'));

  // As many records as the 'o' bank above, so only the content, and with it the hash, sets it
  // apart.
  Put(folder_ / kQuestionFile, Bank(41, 'm'));  // made by the player: on no list
  EXPECT_TRUE(Prepare().empty());
  EXPECT_EQ(Read(folder_ / kQuestionFile), Bank(41, 'm'));
}

// The order is there and the state is not. Unlike in a new folder, where both are made afresh, the
// state must be the site's {0xFF, 0x7F} and not {1, 0}.
TEST_F(TabFolderTest, OneOfOrderAndStateLostAloneIsCopiedFromTheSite) {
  Put(folder_ / kQuestionFile, Bank(45, 'n'));
  Put(folder_ / kOrderFile, Bytes("my order"));
  EXPECT_TRUE(Prepare().empty());
  EXPECT_EQ(Read(folder_ / kOrderFile), Bytes("my order"));
  EXPECT_EQ(Read(folder_ / kStateFile), Read(site_ / kStateFile));
}

TEST_F(TabFolderTest, WhatCannotBeDoneIsToldAndTheRestIsDone) {
  fs::remove(site_ / "KORVADOC.TXT");
  const auto problems = Prepare();
  // Stops the test before problems[0] is read from an empty list.
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("KORVADOC.TXT"), std::string::npos) << problems[0];
  EXPECT_EQ(Read(folder_ / "KORVALEN.OPN"), Bytes("title screen"));
}

TEST(ListedBankTest, TakesOnlyAWholeHashAtTheStartOfALine) {
  const std::string list = "# 00ab  a note\n00ab  KORVALEN.ANS 1.0\n";
  EXPECT_TRUE(ListedBank(list, "00ab"));
  // "00a" is only the beginning of the listed hash, and "ab" below only its end.
  EXPECT_FALSE(ListedBank(list, "00a"));
  EXPECT_FALSE(ListedBank(list, "ab"));
}

}  // namespace
}  // namespace korvalen
