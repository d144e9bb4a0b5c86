// SPDX-License-Identifier: GPL-3.0-or-later
// save_loop FOLDER FIRST SEED: the game's own writers of the high-score, order and state files,
// called over and over on the game folder FOLDER until the process is killed. Iteration k (from
// FIRST on) records a game of player "P<k>" scoring 100 + k, draws a new question order of 600
// questions, and saves the position k % 500 + 2. Before and after each write it tells on standard
// output what it does, so a test that kills it knows which write was under way:
//
//   H k / h k          the high-score table of iteration k, begun / done
//   O k / o k HASH     the new order (and the position 1 that goes with it) / done, HASH the order
//                      file's FNV-1a hash in hex
//   S k P / s k        the position P / done
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/virtual_platform.h"
#include "game/base/game_state.h"
#include "questions/question_bank.h"
#include "results/high_scores.h"

namespace {

// One line, in a single write: a kill leaves it whole or not there at all.
void Tell(const std::string& line) {
  const std::string text = line + "\n";
  ssize_t ignored = ::write(STDOUT_FILENO, text.data(), text.size());
  (void)ignored;
}

uint64_t OrderHash(const korvalen::QuestionBank& bank) {
  uint64_t hash = 1469598103934665603ULL;
  for (int i = 1; i <= bank.questionCount; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &bank.questionOrder[static_cast<size_t>(i)], sizeof bits);
    for (int b = 0; b < 4; ++b) {
      hash ^= (bits >> (8 * b)) & 0xFF;
      hash *= 1099511628211ULL;
    }
  }
  return hash;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: save_loop FOLDER FIRST SEED\n");
    return 2;
  }
  using namespace korvalen;
  console::VirtualPlatform platform;
  console::Console con(platform);
  Game game(con, argv[1]);
  game.random.Pin(std::strtoull(argv[3], nullptr, 10));
  game.state.soundMode = SoundMode::kOff;
  game.state.playerCount = 1;
  game.bank.questionCount = 600;
  for (long k = std::strtol(argv[2], nullptr, 10);; ++k) {
    const std::string n = std::to_string(k);
    game.state.playerNames[1] = "P" + n;
    game.state.playerScores[1] = static_cast<int16_t>(100 + k);
    Tell("H " + n);
    UpdateHighScores(game);
    Tell("h " + n);

    Tell("O " + n);
    ShuffleQuestions(game);
    char hash[32];
    std::snprintf(hash, sizeof hash, "%016llx",
                  static_cast<unsigned long long>(OrderHash(game.bank)));
    Tell("o " + n + " " + hash);

    const int position = static_cast<int>(k % 500) + 2;
    game.state.questionPosition = static_cast<int16_t>(position);
    Tell("S " + n + " " + std::to_string(position));
    SaveQuestionPosition(game);
    Tell("s " + n);

    if (!game.saveFailures.empty()) {
      Tell("! " + game.saveFailures.front());
      return 1;
    }
  }
}
