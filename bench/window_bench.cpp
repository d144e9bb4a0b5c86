// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in its window on a virtual X display of its own (Xvfb), measured from outside:
// what it costs while it waits (CPU and wake-ups, thread by thread), how soon its first frame is
// there, and how soon a key shows on the screen. Every figure is printed as a line for
// bench/run.sh (figures.h).
//
//   bench_window idle [seconds]      CPU and wake-ups at the title (its line blinks) and at the
//                                    start-of-turn prompt
//   bench_window first-frame [runs]  exec to the title screen in the window
//   bench_window latency [keys]      a key sent to the window to the frame that shows it
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "game_folder.h"
#include "platforms/vga/picture_fit.h"
#include "window/window_screen.h"
#include "window/x_session.h"

namespace korvalen::bench {
namespace {

namespace fs = std::filesystem;
using e2e::XProgram;
using e2e::XSession;
using e2e::XWindowId;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr double kIdleGoalPercent = 0.05;
constexpr double kFirstFrameGoalMs = 150;
constexpr double kFrameMs = 1000.0 / 60;  // one frame of a 60 Hz display
// Blinking text changes every 16 of the VGA's 70 frames a second.
constexpr double kTextBlinkHalfSeconds = 16.0 / 70.0;

// The title's background at cell (2, 2), and the help page's there: a blank cell, so its middle
// has the cell's colour exactly at any scale.
constexpr int kProbeTextX = 1 * 9 + 4;
constexpr int kProbeTextY = 1 * 16 + 8;
constexpr uint32_t kTitleBlue = 0x0000AA;
constexpr uint32_t kHelpGrey = 0xAAAAAA;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Run time and wake-ups (the scheduler's time slices) of every thread of a process.
struct ThreadUse {
  std::string name;
  int64_t ns = 0;
  int64_t slices = 0;
};
std::map<std::string, ThreadUse> Threads(pid_t pid) {
  std::map<std::string, ThreadUse> out;
  std::error_code error;
  for (const auto& task :
       fs::directory_iterator(fs::path("/proc") / std::to_string(pid) / "task", error)) {
    ThreadUse use;
    std::ifstream(task.path() / "comm") >> use.name;
    int64_t waited = 0;
    std::ifstream(task.path() / "schedstat") >> use.ns >> waited >> use.slices;
    out[task.path().filename().string()] = use;
  }
  return out;
}

class WindowRun {
 public:
  WindowRun(XSession& x, std::vector<std::string> args, bool squarePixels = true)
      : x_(x), square_(squarePixels) {
    args.insert(args.begin(), squarePixels ? "--window=square" : "--window");
    game_ = std::make_unique<XProgram>(x, KORVALEN_BINARY, args, folder_.Path().string(),
                                       std::vector<std::pair<std::string, std::string>>{});
  }
  ~WindowRun() {
    if (game_->Running()) kill(game_->Pid(), SIGTERM);
    game_->Wait(5s);
  }

  pid_t Pid() const { return game_->Pid(); }
  XWindowId Window() const { return window_; }

  // Waits until the window is there and shows this colour at the probe; the time that took.
  std::optional<Clock::time_point> WaitFor(uint32_t colour, Clock::duration timeout = 10s) {
    const auto until = Clock::now() + timeout;
    while (Clock::now() < until) {
      if (window_ == 0) {
        if (auto found = x_.FindShown("Korvalen", 0ms)) {
          window_ = *found;
          Measure();
        }
      }
      if (window_ != 0 && x_.Pixel(window_, probeX_, probeY_) == colour) return Clock::now();
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return std::nullopt;
  }

  // The window's cells, read back (outside of any measurement: it takes a while).
  e2e::Capture Grab() { return x_.Grab(window_); }

  // Where the probe's pixel is in the window at its size now.
  std::pair<int, int> Measure() {
    const auto [width, height] = x_.Size(window_);
    const console::PictureFit fit = console::FitPicture(width, height, square_);
    probeX_ = fit.x + (2 * kProbeTextX + 1) * fit.width / (2 * console::kTextWidthPx);
    probeY_ = fit.y + (2 * kProbeTextY + 1) * fit.height / (2 * console::kTextHeightPx);
    return {width, height};
  }
  void Resize(int width, int height) {
    x_.Resize(window_, width, height);
    for (int i = 0; i < 100 && x_.Size(window_) != std::pair{width, height}; ++i)
      std::this_thread::sleep_for(10ms);
    Measure();
  }

 private:
  XSession& x_;
  e2e::GameFolder folder_;
  std::unique_ptr<XProgram> game_;
  XWindowId window_ = 0;
  bool square_ = true;
  int probeX_ = 0;
  int probeY_ = 0;
};

bool Ready(XSession& x) {
  if (!x.Ready()) {
    Figure("Window: a virtual X display", "none could be started (Xvfb)", "-", "MISSED");
    return false;
  }
  return true;
}

// CPU and wake-ups while the game waits, `seconds` long, beginning a while into the wait (the
// sound device is let go after the first second of it).
void MeasureWait(pid_t pid, const std::string& where, double seconds, double blinkEdges) {
  std::this_thread::sleep_for(2s);
  const auto before = Threads(pid);
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  const double elapsed = Ms(Clock::now() - start) / 1000.0;
  const auto after = Threads(pid);
  int64_t ns = 0, wakes = 0, gameWakes = 0;
  std::string others;
  for (const auto& [tid, use] : after) {
    const auto it = before.find(tid);
    const int64_t dNs = use.ns - (it == before.end() ? 0 : it->second.ns);
    const int64_t dSlices = use.slices - (it == before.end() ? 0 : it->second.slices);
    ns += dNs;
    wakes += dSlices;
    if (tid == std::to_string(pid)) {
      gameWakes = dSlices;
    } else if (dSlices > 0) {
      others += (others.empty() ? "" : ", ") + use.name + " " + std::to_string(dSlices);
    }
  }
  const double percent = 100.0 * static_cast<double>(ns) / (elapsed * 1e9);
  const std::string span = " (" + Format("%.0f", seconds) + " s)";
  Figure("Window, CPU while waiting: " + where + span, Format("%.3f %% of a core", percent),
         "<= " + Format("%.2f", kIdleGoalPercent) + " %", Verdict(percent <= kIdleGoalPercent));
  const std::string edges = Format("%.0f", blinkEdges);
  // Each blink edge wakes the game's thread twice: the edge itself, and the X server's answer
  // to the rows handed over (SDL waits for it). Nothing else may wake it.
  const std::string allowed = Format("%.0f", 2 * blinkEdges);
  Figure("Window, wake-ups of the game's thread: " + where + span, std::to_string(gameWakes),
         blinkEdges > 0 ? "<= " + allowed + " (2 at each of the blink's " + edges + " edges)"
                        : "0 (nothing blinks)",
         Verdict(gameWakes <= 2 * blinkEdges + 2),
         others.empty() ? "no other thread woke" : "other threads: " + others);
  (void)wakes;
}

int Idle(double seconds) {
  XSession x;
  if (!Ready(x)) return 1;
  WindowRun run(x, {"NOSOUND", "P:ANN"});
  if (!run.WaitFor(kTitleBlue)) {
    Figure("Window, CPU while waiting", "the title never showed", "-", "MISSED");
    return 1;
  }
  MeasureWait(run.Pid(), "title screen, its line blinking", seconds,
              seconds / kTextBlinkHalfSeconds);
  x.SendKey(run.Window(), "space");
  // The start-of-turn prompt: nothing on it blinks.
  bool prompt = false;
  for (int i = 0; i < 100 && !prompt; ++i) {
    std::this_thread::sleep_for(50ms);
    const e2e::Capture capture = run.Grab();
    prompt = e2e::WindowScreen(capture).Text(3, 20, 34) == "ANN, hit any key to start spinner.";
  }
  if (!prompt) {
    Figure("Window, CPU while waiting: start-of-turn prompt", "the prompt never showed", "-",
           "MISSED");
    return 1;
  }
  MeasureWait(run.Pid(), "start-of-turn prompt, nothing blinking", seconds, 0);
  return 0;
}

int FirstFrame(int runs) {
  XSession x;
  if (!Ready(x)) return 1;
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    WindowRun run(x, {"NOSOUND"});
    const auto shown = run.WaitFor(kTitleBlue);
    if (!shown) {
      Figure("Window: exec to the title screen", "it never showed", "-", "MISSED");
      return 1;
    }
    ms.push_back(Ms(*shown - start));
  }
  const double median = Median(ms);
  Figure("Window: exec to the title screen in the window (median of " + std::to_string(runs) + ")",
         Format("%.1f ms", median), "<= " + Format("%.0f", kFirstFrameGoalMs) + " ms",
         Verdict(median <= kFirstFrameGoalMs));
  Figure("Window: the same, slowest of the runs",
         Format("%.1f ms", *std::max_element(ms.begin(), ms.end())), "-", "-");
  return 0;
}

// F1 puts the help page up, Esc takes it down: each a key the window must draw. The times from
// the key sent to the frame that shows it.
std::optional<std::vector<double>> KeyTimes(XSession& x, WindowRun& run, int keys) {
  std::vector<double> ms;
  for (int i = 0; i < keys; ++i) {
    for (const auto& [key, colour] :
         {std::pair{"F1", kHelpGrey}, std::pair{"Escape", kTitleBlue}}) {
      std::this_thread::sleep_for(100ms);
      const auto start = Clock::now();
      x.SendKey(run.Window(), key);
      const auto shown = run.WaitFor(colour, 2s);
      if (!shown) return std::nullopt;
      ms.push_back(Ms(*shown - start));
    }
  }
  return ms;
}

int Latency(int keys) {
  XSession x;
  if (!Ready(x)) return 1;
  struct Size {
    bool square;
    int width, height;  // 0: the window's first size
  };
  // The first sizes on this display (square pixels: twice the text mode; 4:3: 1440x1080, the
  // whole factor 2 and a smooth step in height), and the whole screen.
  for (const Size size : {Size{true, 0, 0}, Size{false, 0, 0}, Size{false, 1600, 1200}}) {
    WindowRun run(x, {"NOSOUND"}, size.square);
    if (!run.WaitFor(kTitleBlue)) {
      Figure("Window: key to frame", "the title never showed", "-", "MISSED");
      return 1;
    }
    if (size.width > 0) run.Resize(size.width, size.height);
    const auto [width, height] = run.Measure();
    const auto ms = KeyTimes(x, run, keys);
    const std::string where = std::to_string(width) + "x" + std::to_string(height) +
                              (size.square ? " square pixels" : " 4:3");
    if (!ms) {
      Figure("Window: key to frame, " + where, "a key was never drawn", "-", "MISSED");
      return 1;
    }
    const double median = Median(*ms);
    const double worst = *std::max_element(ms->begin(), ms->end());
    Figure("Window: key sent to the frame that shows it, " + where + " (median of " +
               std::to_string(ms->size()) + ", F1 and Esc)",
           Format("%.1f ms", median), "<= one frame (" + Format("%.1f", kFrameMs) + " ms)",
           Verdict(median <= kFrameMs), "slowest key: " + Format("%.1f ms", worst));
  }
  return 0;
}

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  namespace b = korvalen::bench;
  const std::string what = argc > 1 ? argv[1] : "";
  const double n = argc > 2 ? std::atof(argv[2]) : 0;
  if (what == "idle") return b::Idle(n > 0 ? n : 10);
  if (what == "first-frame") return b::FirstFrame(n > 0 ? static_cast<int>(n) : 10);
  if (what == "latency") return b::Latency(n > 0 ? static_cast<int>(n) : 10);
  std::fprintf(stderr,
               "usage: bench_window idle [seconds] | first-frame [runs] | latency [keys]\n");
  return 2;
}
