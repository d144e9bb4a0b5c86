// SPDX-License-Identifier: GPL-3.0-or-later
// Any command line (the input's zero bytes part the arguments) and the program starts on it as it
// always does, in a game folder with its pictures and a question bank: the options the text asks
// for reach the game, a name of more than nine characters gives the command-line error and
// nothing else, and the run ends with a status that tells which of the two happened.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/program_end.h"
#include "files/files.h"
#include "game/play/startup.h"
#include "game/questions/question_bank.h"
#include "game/questions/question_file.h"
#include "platforms/virtual/virtual_platform.h"

namespace {

namespace fs = std::filesystem;
using namespace korvalen;

#define Check(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      std::fprintf(stderr, "command_line_fuzz.cpp:%d: %s\n", __LINE__, #condition); \
      std::abort();                                                                 \
    }                                                                               \
  } while (false)

void Write(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// A game folder of its own, made once: two pictures, a bank of 45 questions in their order and a
// saved position the start resumes from, so no start writes anything.
struct GameFolder {
  GameFolder() {
    std::error_code ec;
    const fs::path base =
        fs::is_directory("/dev/shm", ec) ? fs::path("/dev/shm") : fs::temp_directory_path();
    path = base / ("korvalen-fuzz-cli-" + std::to_string(::getpid()));
    fs::create_directories(path);
    std::vector<uint8_t> image = {0xFD, 0x00, 0xB8, 0x00, 0x00, 0xA0, 0x0F};
    for (int i = 0; i < 2000; ++i)
      image.insert(image.end(), {static_cast<uint8_t>('a' + i % 26), 0x1F});
    Write(path / kGameImageFile, image);
    Write(path / kTitleImageFile, image);
    std::vector<uint8_t> bank;
    question_file::AppendCount(bank, 45);
    std::vector<uint8_t> order;
    for (int q = 1; q <= 45; ++q) {
      QuestionRecord record;
      record.questionLines[0] = "Question " + std::to_string(q);
      record.answerLetter = 'A';
      question_file::AppendRecord(bank, record);
      const float f = static_cast<float>(q);
      uint32_t bits;
      std::memcpy(&bits, &f, 4);
      console::AppendLe32(order, bits);
    }
    Write(path / kQuestionFile, bank);
    Write(path / kOrderFile, order);
    Write(path / kStateFile, {1, 0});
  }
  ~GameFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const GameFolder folder;
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (size > 0) args.push_back(arg);

  const std::string text = CommandLineText(args);
  Check(!text.starts_with(' '));
  for (char c : text) Check(!(c >= 'a' && c <= 'z') && c != '\0');
  const StartOptions options = ScanOptions(text);
  Check(options.presetName.size() <= static_cast<size_t>(kMaxPresetName));
  const size_t p = text.find("P:");
  Check(options.nameTooLong == (p != std::string::npos && text.size() - p - 2 > 9));
  if (!options.nameTooLong)
    Check(options.presetName == (p == std::string::npos ? "" : text.substr(p + 2)));

  console::VirtualPlatform platform;
  platform.PressAtTick(5, ' ');  // the key that ends the title screen
  bool played = false;
  const RunOutcome outcome = RunKorvalen(platform, args, folder.path, [&](Game& game) {
    played = true;
    Check(game.state.soundMode == options.soundMode);
    Check(game.state.playerNames[1] == options.presetName);
    Check(game.state.monoDisplay == options.noColor);
    Check(game.state.questionPosition == 1);
    throw console::ProgramExit{0};
  });
  if (InformationRequested(args)) {
    Check(outcome.status == 0 && !outcome.output.empty() && !played);
  } else if (options.nameTooLong) {
    Check(outcome.status == kStatusCommandLine && !played);
    Check(platform.TextAt(1, 1, 46) == kCommandLineError);
    // The rules' line first, then the reason: the name as taken, its length and the limit.
    Check(outcome.errors.starts_with(std::string(kCommandLineError) + "\n"));
    Check(outcome.errors.find("at most 9") != std::string::npos);
  } else {
    if (outcome.status != 0 || !played) std::fprintf(stderr, "%s", outcome.errors.c_str());
    Check(outcome.status == 0 && played && outcome.errors.empty());
  }
  return 0;
}
