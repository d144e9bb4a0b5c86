// SPDX-License-Identifier: GPL-3.0-or-later
// The image files: a 7-byte header (marker 0xFD, segment and offset it was saved from, data
// length), then the cells, character byte and attribute byte.
#include <system_error>

#include "console/console.h"
#include "console/program_end.h"
#include "files/files.h"

namespace korvalen::console {

std::string ReadScreenImageBytes(std::span<const uint8_t> bytes, ScreenImage& image) {
  if (bytes.size() < 7) return "File too short (no header)";
  // Never more than the 4000 bytes the image holds, whatever the header says.
  const size_t length = std::min(size_t{ReadLe16(bytes.data() + 5)}, size_t{2} * kCellCount);
  if (bytes.size() < 7 + length) return "File shorter than its header says";
  for (size_t i = 0; i < length; ++i) {
    ScreenCell& cell = image[i / 2];
    if (i % 2 == 0) {
      cell.character = bytes[7 + i];
    } else {
      cell.attribute = bytes[7 + i];
    }
  }
  return {};
}

void LoadScreenImage(const std::string& fileName, ScreenImage& image) {
  const std::string where = "LoadScreenImage (" + fileName + ")";
  std::error_code ec;
  if (!std::filesystem::exists(fileName, ec)) throw FatalError("File not found", where);
  // A folder, a device or a FIFO (which would wait for a writer) is no picture.
  if (!std::filesystem::is_regular_file(fileName, ec))
    throw FatalError("Not a regular file", where);
  // The header and at most the 4000 bytes of cells: whatever follows is never used.
  const auto bytes = ReadFileBytes(fileName, nullptr, 7 + static_cast<size_t>(kCellCount) * 2);
  if (!bytes) throw FatalError("File cannot be read", where);
  const std::string error = ReadScreenImageBytes(*bytes, image);
  if (!error.empty()) throw FatalError(error, where);
}

}  // namespace korvalen::console
