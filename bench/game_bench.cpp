// SPDX-License-Identifier: GPL-3.0-or-later
// A whole four-player game of ten rounds on the virtual platform, from the command line to the
// closing screen, played by the scripted player on the shipped data files: what the game itself
// costs in CPU, with no terminal and no waiting.
//
//   bench_game               Google Benchmark; also prints the figure line for bench/run.sh
//   bench_game --peak-rss    plays one game and prints the process's peak resident size
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "figures.h"
#include "game/play/game_loop.h"
#include "game/play/startup.h"
#include "support/scripted_player.h"

namespace korvalen::bench {
namespace {

namespace fs = std::filesystem;
using console::KeyCode;

constexpr double kGoalMs = 10.0;
constexpr double kMemoryGoalMb = 16.0;

// How the game finds its question order at start-up.
enum class Order {
  kResumed,  // the saved position is 1: the order on disk is walked on, as in most games
  kFresh,    // as installed: the order is used up, so a new one is drawn (600 questions)
};

// A fresh copy of the game folder's data files, so that every game starts from the same files.
class GameFolder {
 public:
  explicit GameFolder(Order order) : order_(order) {
    std::string pattern = (fs::temp_directory_path() / "korvalen-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
    Reset();
  }
  ~GameFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  GameFolder(const GameFolder&) = delete;
  GameFolder& operator=(const GameFolder&) = delete;

  void Reset() {
    std::error_code ignored;
    fs::remove(path_ / "KORVALEN.WIN", ignored);
    for (const char* name :
         {"KORVALEN.ANS", "KORVALEN.QUE", "KORVALEN.CFG", "KORVALEN.SCR", "KORVALEN.OPN"}) {
      fs::copy_file(fs::path(KORVALEN_GAME_DIR) / name, path_ / name,
                    fs::copy_options::overwrite_existing);
    }
    if (order_ == Order::kResumed) {
      std::ofstream(path_ / "KORVALEN.CFG", std::ios::binary | std::ios::trunc).write("\1\0", 2);
    }
  }
  const fs::path& path() const { return path_; }

 private:
  Order order_;
  fs::path path_;
};

// Ann answers right at once, Bo always wrong, Cy lets the time run out, Di is right at once: every
// road through a turn, the reveal offer included. Sound on, so the speaker is busy too. True when
// what went wrong; empty when the game went all the way to the closing screen.
std::string PlayWholeGame(const fs::path& folder) {
  testing::ScriptedPlayer player;
  player.Keys({' ', 'y', '4'});  // the title, sound on, four players
  player.Text("ANN\rBO\rCY\rDI\r");
  player.Keys({'n', 'y'});  // no further game; leave
  player.answer = [](int p, char right) -> KeyCode {
    if (p == 2) return right == 'A' ? 'B' : 'A';
    if (p == 3) return 0;
    return right;
  };
  const RunOutcome outcome = RunKorvalen(player, {}, folder, [&player](Game& game) {
    player.currentPlayer = [&game] { return static_cast<int>(game.state.currentPlayer); };
    player.rightLetter = [&game] { return game.question.answerLetter; };
    PlayGame(game);
  });
  if (outcome.status != 0 || player.questionsAnswered != 40 || !player.sawThanks) {
    return "the scripted game did not run to its end: status " + std::to_string(outcome.status) +
           ", " + std::to_string(player.questionsAnswered) + " questions answered; " +
           outcome.errors;
  }
  return {};
}

void BM_WholeFourPlayerGame(benchmark::State& state, Order order) {
  GameFolder folder(order);
  for (auto _ : state) {
    if (const std::string error = PlayWholeGame(folder.path()); !error.empty()) {
      state.SkipWithError(error.c_str());
      break;
    }
    state.PauseTiming();
    folder.Reset();
    state.ResumeTiming();
  }
}
BENCHMARK_CAPTURE(BM_WholeFourPlayerGame, resumed_order, Order::kResumed)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_WholeFourPlayerGame, new_order_drawn, Order::kFresh)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The console table as usual, and the median's CPU time as a figure line.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median") continue;
      if (run.error_occurred) continue;
      // The benchmark's unit is milliseconds.
      for (const char* variant : {"resumed_order", "new_order_drawn"}) {
        if (run.benchmark_name().find(variant) != std::string::npos)
          medianCpuMs[variant] = run.GetAdjustedCPUTime();
      }
    }
  }
  std::map<std::string, double> medianCpuMs;  // by the variant's name
};

int PeakRss() {
  GameFolder folder(Order::kResumed);
  if (const std::string error = PlayWholeGame(folder.path()); !error.empty()) {
    std::fprintf(stderr, "bench_game: %s\n", error.c_str());
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const double mb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  Figure("Memory: peak RSS, 4-player game on the VirtualPlatform (bench process)",
         Format("%.1f MB", mb), "<= 16 MB", Verdict(mb <= kMemoryGoalMb));
  return 0;
}

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  using namespace korvalen::bench;
  if (argc == 2 && std::strcmp(argv[1], "--peak-rss") == 0) return PeakRss();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  int status = 0;
  for (const auto& [args, name] :
       {std::pair{"resumed_order", "Whole 4-player game, VirtualPlatform (CPU, median of 5)"},
        std::pair{"new_order_drawn",
                  "  the same, started with a new order drawn (600 questions)"}}) {
    const auto it = reporter.medianCpuMs.find(args);
    if (it == reporter.medianCpuMs.end()) {
      Figure(name, "failed", "<= 10 ms", "MISSED");
      status = 1;
      continue;
    }
    Figure(name, Format("%.2f ms", it->second), "<= 10 ms", Verdict(it->second <= kGoalMs));
  }
  return status;
}
