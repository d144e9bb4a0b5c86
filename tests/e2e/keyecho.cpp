// SPDX-License-Identifier: GPL-3.0-or-later
// A small program for the end-to-end tests of the terminal platform: the console on the real
// terminal, a few cells of every kind, the clock, and every key it receives shown with its PC code.
//
//   keyecho [--mono] [--nosound] [--run NAME]
//
// Ctrl+X ends it (status 0), Ctrl+R runs NAME through the platform, Ctrl+T sounds 441 Hz for nine
// ticks, Ctrl+U shows the cursor at row 12, column 5, Ctrl+K crashes it on purpose.
// Row 1: "KEYECHO COLOUR" or "KEYECHO MONO" (the platform's display kind).
// Row 2: 'A'-'P' in the foregrounds 0-15 on black; row 3: '0'-'7' in white on backgrounds 0-7.
// Row 4: glyphs 0x01 0x7F 0xB0 0xB1 0xB2 0xC9 0xCD 0xBB 0xDB 0xE1 in yellow on blue; row 5 column
// 1: a blinking 'B' (0x8E), column 3: black on grey (0x70), column 5: white on black (0x0F). Row
// 10: "KEYS <count>"; row 11: "LAST <code>"; row 22: "TIME <ms>"; row 23: "RAN 1" or "RAN 0".
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "console/console.h"
#include "console/program_end.h"
#include "platforms/audio/audio_speaker.h"
#include "platforms/terminal/terminal_platform.h"

using namespace korvalen::console;

namespace {
void Pad(Console& con, const std::string& text, int row) {
  std::string line = text;
  line.resize(40, ' ');
  con.WriteText(line, row, 1, 0x07);
}

void DrawSamples(Console& con, Platform& platform) {
  Pad(con, platform.displayKind() == DisplayKind::kMonochrome ? "KEYECHO MONO" : "KEYECHO COLOUR",
      1);
  for (int i = 0; i < 16; ++i)
    con.WriteText(std::string(1, static_cast<char>('A' + i)), 2, 1 + i, i);
  for (int i = 0; i < 8; ++i)
    con.WriteText(std::string(1, static_cast<char>('0' + i)), 3, 1 + i, i * 16 + 15);
  const std::string glyphs = "\x01\x7F\xB0\xB1\xB2\xC9\xCD\xBB\xDB\xE1";
  con.WriteText(glyphs, 4, 1, 0x1E);
  con.WriteText("B", 5, 1, 0x8E);
  con.WriteText("R", 5, 3, 0x70);
  con.WriteText("W", 5, 5, 0x0F);
  Pad(con, "KEYS 0", 10);
}

int Run(const TerminalOptions& options, bool sound, const std::string& program) {
  auto platform = MakeTerminalPlatform(options, sound ? std::make_unique<AudioSpeaker>() : nullptr);
  Console con(*platform);
  DrawSamples(con, *platform);
  int count = 0;
  for (;;) {
    const std::string key = con.PollKey();
    if (key.empty()) {
      Pad(con, "TIME " + std::to_string(platform->nowNs() / 1'000'000), 22);
      con.PauseTicks(1);
      continue;
    }
    const int code = key.size() == 1 ? static_cast<uint8_t>(key[0]) : -static_cast<uint8_t>(key[1]);
    ++count;
    Pad(con, "KEYS " + std::to_string(count) + " LAST " + std::to_string(code), 10);
    if (code == 24) return 0;  // Ctrl+X
    if (code == 18) {          // Ctrl+R
      const bool ran = platform->runProgram(program);
      Pad(con, ran ? "RAN 1" : "RAN 0", 23);
    }
    if (code == 20) con.Tone(441, 9);  // Ctrl+T
    if (code == 21) {                  // Ctrl+U
      con.MoveCursor(12, 5);
      con.SetCursorVisible(true);
    }
    if (code == 11) std::raise(SIGSEGV);  // Ctrl+K
  }
}
}  // namespace

int main(int argc, char** argv) {
  TerminalOptions options;
  bool sound = true;
  std::string program = "e2e_child";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--mono") == 0) options.colour = false;
    if (std::strcmp(argv[i], "--nosound") == 0) sound = false;
    if (std::strcmp(argv[i], "--run") == 0 && i + 1 < argc) program = argv[++i];
  }
  try {
    return Run(options, sound, program);
  } catch (const SignalExit& e) {
    return 128 + e.signal;
  } catch (const Notice& n) {
    std::fprintf(stderr, "%s\n", n.what());
    return n.status();
  }
}
