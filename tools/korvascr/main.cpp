// SPDX-License-Identifier: GPL-3.0-or-later
// korvascr: the game's two screens are written as text designs and compiled to image files here.
//
//   korvascr compile DESIGN IMAGE   a design (see screen_design.h) to an image file
//   korvascr dump IMAGE [DESIGN]    an image file back to a design (to standard output without
//   DESIGN) korvascr show FILE              a design or an image file drawn on the terminal in its
//   colours
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/printable_text.h"
#include "files/files.h"
#include "files/output_files.h"
#include "files/standard_streams.h"
#include "screen_design.h"

namespace {

constexpr const char* kUsage =
    "Usage: korvascr compile DESIGN IMAGE\n"
    "       korvascr dump IMAGE [DESIGN]\n"
    "       korvascr show DESIGN|IMAGE\n"
    "\n"
    "Compiles a screen design (UTF-8 text: a picture of 25 rows of 80 cells, a parallel colour\n"
    "map and its legend) into the game's image file format, dumps an image file back to a design,\n"
    "or draws either on the terminal. A design looks like this:\n"
    "\n"
    "  # comment\n"
    "  picture:\n"
    "  |<80 characters of code page 437, box lines and all>|     (25 rows)\n"
    "  colours:\n"
    "  |<80 keys, one per cell>|                                  (25 rows)\n"
    "  legend:\n"
    "  B = yellow on blue\n"
    "  x = white on red blinking\n"
    "  . = 7\n"
    "\n"
    "Colours: black blue green cyan red magenta brown grey darkgrey lightblue lightgreen\n"
    "lightcyan lightred lightmagenta yellow white; backgrounds are the first eight. An attribute\n"
    "may also be given as a number (30 or 0x1E). U+2400 in a picture stands for character 0.\n";

std::vector<uint8_t> ReadBytes(const std::string& path) {
  auto bytes = korvalen::console::ReadFileBytes(path);
  if (!bytes) throw korvascr::DesignError("cannot read " + path);
  return *bytes;
}

std::string ReadText(const std::string& path) {
  const auto bytes = ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

bool LooksLikeImage(const std::vector<uint8_t>& bytes) {
  return !bytes.empty() && bytes[0] == 0xFD;
}

korvascr::ScreenImage Load(const std::string& path) {
  const auto bytes = ReadBytes(path);
  if (LooksLikeImage(bytes)) return korvascr::DecodeImageFile(bytes);
  return korvascr::ParseDesign(std::string(bytes.begin(), bytes.end()));
}

// Before anything is read or written: the output may not be the input, nor anything but a missing
// or regular file.
void CheckOutput(const std::string& input, const std::string& output) {
  const std::string problem = korvalen::console::OutputsProblem({input}, {output});
  // The message names the output first, as the report of the error does.
  if (!problem.empty()) {
    throw korvascr::DesignError(problem.substr(output.size() + 1) + "; nothing was written");
  }
}

void WriteOrFail(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string why = korvalen::console::WriteFileAtomically(path, bytes);
  if (!why.empty()) throw korvascr::DesignError("cannot write " + path + ": " + why);
}

}  // namespace

int main(int argc, char** argv) {
  korvalen::console::OpenClosedStandardStreams();
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const std::string command = args.empty() ? "" : args[0];
  std::string current;
  try {
    if (command == "compile" && args.size() == 3) {
      current = args[2];
      CheckOutput(args[1], args[2]);
      current = args[1];
      const korvascr::ScreenImage image = korvascr::ParseDesign(ReadText(args[1]));
      current = args[2];
      WriteOrFail(args[2], korvascr::EncodeImageFile(image));
      return 0;
    }
    if (command == "dump" && (args.size() == 2 || args.size() == 3)) {
      if (args.size() == 3) {
        current = args[2];
        CheckOutput(args[1], args[2]);
      }
      current = args[1];
      const korvascr::ScreenImage image = korvascr::DecodeImageFile(ReadBytes(args[1]));
      const std::string design = korvascr::FormatDesign(
          image, "Dumped from " + std::filesystem::path(args[1]).filename().string() +
                     " by korvascr; compile it back with: korvascr compile DESIGN IMAGE");
      if (args.size() == 2) {
        std::fputs(design.c_str(), stdout);
      } else {
        current = args[2];
        WriteOrFail(args[2], std::vector<uint8_t>(design.begin(), design.end()));
      }
      return 0;
    }
    if (command == "show" && args.size() == 2) {
      current = args[1];
      std::fputs(korvascr::RenderAnsi(Load(args[1])).c_str(), stdout);
      return 0;
    }
  } catch (const korvascr::DesignError& e) {
    std::fprintf(stderr, "korvascr: %s: %s\n", korvalen::console::PrintableText(current).c_str(),
                 korvalen::console::PrintableLines(e.what()).c_str());
    return 1;
  }
  std::fputs(kUsage, stderr);
  return 2;
}
