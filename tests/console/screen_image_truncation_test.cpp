// SPDX-License-Identifier: GPL-3.0-or-later
// The image files cut at every length from nothing to their full size, and with garbage after
// them, loaded as start-up loads them: a file that does not hold its header and its cells ends the
// run with a fatal error that names what is wrong and the file; a whole one gives its cells, and
// anything after them is not read.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/program_end.h"
#include "files/files.h"
#include "support/memory_cap.h"

namespace korvalen::console {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// An image file as the game's screens are saved: marker, segment B800, offset 0, 4000 bytes.
Bytes MadeImage() {
  Bytes out = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
  for (int i = 0; i < kCellCount; ++i) {
    out.push_back(static_cast<uint8_t>(i % 256));
    out.push_back(static_cast<uint8_t>((i * 7) % 256));
  }
  return out;
}

// The images the build put into the game folder, and one made here in their format.
std::vector<std::pair<std::string, Bytes>> Images() {
  std::vector<std::pair<std::string, Bytes>> images = {{"made", MadeImage()}};
  for (const char* name : {"KORVALEN.SCR", "KORVALEN.OPN"}) {
    if (auto bytes = ReadFileBytes(fs::path(KORVALEN_GAME_DIR) / name))
      images.emplace_back(name, *bytes);
  }
  return images;
}

class ImageTruncation : public ::testing::Test {
 protected:
  ImageTruncation() {
    std::string pattern = (fs::temp_directory_path() / "korvalen-image-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
    file = (folder / "KORVALEN.SCR").string();
  }
  ~ImageTruncation() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  void Write(const Bytes& bytes) {
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  fs::path folder;
  std::string file;
};

TEST_F(ImageTruncation, EveryCutIsAFatalErrorThatNamesTheFile) {
  for (const auto& [name, image] : Images()) {
    ASSERT_GE(image.size(), 7u) << name;
    const size_t length = std::min(size_t{ReadLe16(image.data() + 5)}, size_t{2} * kCellCount);
    ASSERT_GE(image.size(), 7 + length) << name;
    Write(image);
    for (size_t size = 7 + length; size-- > 0;) {
      fs::resize_file(file, size);
      ScreenImage cells{};
      try {
        LoadScreenImage(file, cells);
        FAIL() << name << " cut to " << size << " bytes was loaded";
      } catch (const FatalError& e) {
        EXPECT_EQ(e.error(),
                  size < 7 ? "File too short (no header)" : "File shorter than its header says")
            << name << " " << size;
        EXPECT_EQ(e.where(), "LoadScreenImage (" + file + ")");
      }
      ASSERT_EQ(cells, ScreenImage{}) << name << " " << size;
    }
  }
}

TEST_F(ImageTruncation, AWholeImageLoadsWithOrWithoutGarbageAfterIt) {
  for (const auto& [name, image] : Images()) {
    const size_t length = std::min(size_t{ReadLe16(image.data() + 5)}, size_t{2} * kCellCount);
    ScreenImage expected{};
    for (size_t i = 0; i < length; ++i) {
      auto& cell = expected[i / 2];
      (i % 2 == 0 ? cell.character : cell.attribute) = image[7 + i];
    }
    for (size_t extra : {0, 1, 2, 4000, 70000}) {
      Bytes bytes(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(7 + length));
      for (size_t i = 0; i < extra; ++i) bytes.push_back(static_cast<uint8_t>(i * 31 + 5));
      Write(bytes);
      ScreenImage cells{};
      LoadScreenImage(file, cells);
      EXPECT_EQ(cells, expected) << name << " + " << extra;
    }
  }
}

// A picture with gigabytes after it (a sparse file: no disk is used) loads as a normal one, in a
// process that could not hold the file in memory.
TEST_F(ImageTruncation, AHugeFileIsReadOnlyAsFarAsItsImage) {
  const Bytes image = MadeImage();
  Write(image);
  fs::resize_file(file, 3ULL << 30);
  ScreenImage expected{};
  for (size_t i = 0; i < expected.size(); ++i) expected[i] = {image[7 + 2 * i], image[8 + 2 * i]};
  EXPECT_TRUE(testing_support::WithinMemory(256u << 20, [&] {
    ScreenImage cells{};
    LoadScreenImage(file, cells);
    return cells == expected;
  }));
}

TEST_F(ImageTruncation, AFolderOrAFifoIsNoPicture) {
  for (const bool fifo : {false, true}) {
    if (fifo) {
      ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    } else {
      fs::create_directory(file);
    }
    ScreenImage cells{};
    try {
      LoadScreenImage(file, cells);
      FAIL() << "loaded";
    } catch (const FatalError& e) {
      EXPECT_EQ(e.error(), "Not a regular file") << fifo;
    }
    fs::remove(file);
  }
}

TEST(ReadFileBytes, ReadsAtMostTheLimit) {
  const fs::path path =
      fs::temp_directory_path() / ("korvalen-limit-" + std::to_string(::getpid()));
  std::string text(200000, 'x');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
  std::ofstream(path, std::ios::binary) << text;
  for (size_t limit : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, size_t{199999},
                       size_t{200000}, size_t{500000}}) {
    const auto bytes = ReadFileBytes(path, nullptr, limit);
    ASSERT_TRUE(bytes.has_value()) << limit;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), text.substr(0, limit)) << limit;
  }
  EXPECT_EQ(ReadFileBytes(path)->size(), text.size());
  fs::remove(path);
}

TEST_F(ImageTruncation, AnImageThatFailsToReadIsAFatalErrorThatNamesTheFile) {
  Write(MadeImage());
  InjectFileFault(FileStep::kRead, EIO);
  ScreenImage cells{};
  try {
    LoadScreenImage(file, cells);
    FAIL() << "loaded";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.error(), "File cannot be read");
    EXPECT_EQ(e.where(), "LoadScreenImage (" + file + ")");
  }
  ClearFileFaults();
  EXPECT_EQ(cells, ScreenImage{});
}

}  // namespace
}  // namespace korvalen::console
