// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in a pseudo-terminal, measured from outside: what it costs while it waits, what it
// sends to the terminal, how exactly it keeps time, how fast it starts and how much memory it
// takes. Every figure is printed as a line for bench/run.sh (figures.h).
//
//   bench_terminal idle [seconds]   CPU at the title, at three prompts, and a spinning wait
//   bench_terminal game             one ten-round game: bytes, the countdown, drift, memory
//   bench_terminal turn             its first turn only: bytes and the countdown
//   bench_terminal startup [runs]   exec to the title screen drawn
//   bench_terminal --spin seconds   (the reference for idle: a wait that spins, run in the pty)
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"
#include "game_folder.h"
#include "pty_harness.h"

namespace korvalen::bench {
namespace {

namespace fs = std::filesystem;
using e2e::Clock;
using e2e::PtyTerminal;
using namespace std::chrono_literals;

// One clock tick: 65536 / 1193180 Hz, about 54.9 ms.
constexpr double kTickSeconds = 65536.0 / 1193180.0;
constexpr double kTickMs = kTickSeconds * 1000.0;

constexpr double kIdleGoalPercent = 0.2;
constexpr double kStepBytesGoal = 80;
constexpr double kStartupGoalMs = 30;
constexpr double kMemoryGoalMb = 16;

// Code page 437 characters the game draws.
constexpr uint8_t kFullBlock = 219;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// The real game in a game folder of its own (a copy of the built one) in which the question
// order is resumed, so that no new order is drawn at start-up.
e2e::ChildOptions Game(const e2e::GameFolder& folder, std::vector<std::string> args = {}) {
  folder.SetSavedPosition(1);
  e2e::ChildOptions options = e2e::Korvalen(folder, std::move(args));
  // The terminal whose sequences are counted: BENCH_TERM, else the usual xterm-256color.
  const char* term = std::getenv("BENCH_TERM");
  options.term = term != nullptr && term[0] != '\0' ? term : "xterm-256color";
  return options;  // SDL_AUDIODRIVER=dummy, from the harness
}

// CPU time of one process, all its threads together (the audio thread too), in nanoseconds: from
// each thread's scheduler statistics where the kernel has them (exact), else from utime and stime
// (in clock ticks of 10 ms). A thread may end meanwhile and take its statistics with it, so the
// threads are looked at again and again while the measurement runs, and each keeps what it was
// last seen with.
class CpuMeter {
 public:
  explicit CpuMeter(pid_t pid) : proc_("/proc/" + std::to_string(pid)) {
    Look();
    first_ = last_;
    firstTicks_ = StatTicks();
  }
  void Look() {
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc_ / "task", error)) {
      std::ifstream schedstat(task.path() / "schedstat");
      int64_t ns = 0;
      if (schedstat >> ns) last_[task.path().filename().string()] = ns;
    }
  }
  int64_t UsedNs() {
    Look();
    if (last_.empty()) {
      return (StatTicks() - firstTicks_) * 1'000'000'000 / sysconf(_SC_CLK_TCK);
    }
    int64_t used = 0;
    for (const auto& [tid, ns] : last_) {
      const auto it = first_.find(tid);
      used += ns - (it == first_.end() ? 0 : it->second);  // a thread started meanwhile: all of it
    }
    return used;
  }

 private:
  int64_t StatTicks() const {
    std::ifstream stat(proc_ / "stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    if (all.rfind(')') == std::string::npos) return 0;
    std::istringstream rest(all.substr(all.rfind(')') + 2));
    std::string field;
    int64_t ticks = 0;
    for (int i = 1; i <= 13 && rest >> field; ++i) {
      if (i == 12 || i == 13) ticks += std::stoll(field);
    }
    return ticks;
  }

  fs::path proc_;
  std::map<std::string, int64_t> first_;
  std::map<std::string, int64_t> last_;
  int64_t firstTicks_ = 0;
};

// A field of /proc/<pid>/status in kB ("VmHWM", "VmRSS").
long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
  }
  return -1;
}

[[noreturn]] void Fail(const PtyTerminal& term, const std::string& what) {
  throw std::runtime_error("waiting for " + what + " failed; the screen:\n" + term.Dump());
}

void Expect(PtyTerminal& term, const std::function<bool()>& ready, const std::string& what,
            Clock::duration timeout = 30s) {
  if (!term.WaitFor(ready, timeout)) Fail(term, what);
}

void ExpectText(PtyTerminal& term, std::string_view text, Clock::duration timeout = 30s) {
  if (!term.WaitForScreenText(text, timeout)) Fail(term, "\"" + std::string(text) + "\"");
}

// Every byte the program has written to the terminal so far.
uint64_t Bytes(const PtyTerminal& term) {
  return term.Output().size();
}

// Reads the program's output for that long.
void Pump(PtyTerminal& term, Clock::duration d) {
  term.WaitFor([] { return false; }, d);
}

// Reads until the program has written nothing for `quiet`.
void AwaitQuiet(PtyTerminal& term, Clock::duration quiet = 300ms) {
  for (;;) {
    const uint64_t before = Bytes(term);
    Pump(term, quiet);
    if (Bytes(term) == before) return;
  }
}

// A prompt beeps for two ticks and then throws away keys typed meanwhile, as the PC's did: a key
// for it is sent only once the beep is over.
void AfterBeep(PtyTerminal& term) {
  Pump(term, 200ms);
}

struct Mark {
  Clock::time_point at;
  uint64_t bytes;
};
Mark MarkNow(const PtyTerminal& term) {
  return {Clock::now(), Bytes(term)};
}

Mark Await(PtyTerminal& term, const std::function<bool()>& ready, const std::string& what) {
  Expect(term, ready, what);
  return MarkNow(term);
}

// ---------------------------------------------------------------------------------------------
// The reference of a wait that spins: what the DOS game did, polling the keyboard and the clock.

int Spin(double seconds) {
  const auto end = Clock::now() + std::chrono::duration<double>(seconds);
  std::printf("SPINNING\r\n");
  std::fflush(stdout);
  while (Clock::now() < end) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    poll(&in, 1, 0);
  }
  return 0;
}

// ---------------------------------------------------------------------------------------------
// CPU while waiting.

double IdlePercent(PtyTerminal& term, double seconds) {
  CpuMeter meter(term.Pid());
  const auto start = Clock::now();
  const auto end =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  // Reading its output all the while, so the program never waits on a full terminal.
  while (Clock::now() < end) {
    Pump(term, std::min<Clock::duration>(100ms, end - Clock::now()));
    meter.Look();
  }
  const double cpu = static_cast<double>(meter.UsedNs()) / 1e9;
  return 100.0 * cpu / Seconds(Clock::now() - start);
}

void IdleFigure(const std::string& where, double percent, double seconds,
                const std::string& reference) {
  Figure("CPU while waiting: " + where + " (" + Format("%.0f s", seconds) + ")",
         Format("%.3f %% of a core", percent), "<= 0.2 %", Verdict(percent <= kIdleGoalPercent),
         reference);
}

void Idle(double seconds) {
  double spinning = -1;
  {
    e2e::ChildOptions options;
    options.program = fs::read_symlink("/proc/self/exe").string();
    options.args = {"--spin", std::to_string(seconds + 1)};
    PtyTerminal term(options);
    ExpectText(term, "SPINNING");
    spinning = IdlePercent(term, seconds);
  }
  const std::string reference = "spinning wait: " + Format("%.1f %%", spinning);

  e2e::GameFolder folder;
  PtyTerminal term(Game(folder));
  ExpectText(term, "Hit any key to start");
  AwaitQuiet(term);
  IdleFigure("title screen", IdlePercent(term, seconds), seconds, reference);

  term.Send(" ");
  ExpectText(term, "Do you want the sound on (Y/N)?");
  AfterBeep(term);
  IdleFigure("sound prompt", IdlePercent(term, seconds), seconds, reference);

  term.Send("y");
  ExpectText(term, "How many players (1-4)?");
  AfterBeep(term);
  term.Send("1");
  ExpectText(term, "Player #1");
  AfterBeep(term);
  IdleFigure("name field (line editor)", IdlePercent(term, seconds), seconds, reference);

  term.Send("ANN\r");
  ExpectText(term, "ANN, hit any key to start spinner.");
  AfterBeep(term);
  IdleFigure("start-of-turn prompt", IdlePercent(term, seconds), seconds, reference);
}

// ---------------------------------------------------------------------------------------------
// One ten-round game.

// The spinner slot (1-18) drawn highlighted: the one whose background differs from all the others.
int HighlightedSlot(const PtyTerminal& term) {
  std::array<int, 18> bg{};
  for (int n = 1; n <= 18; ++n) bg[static_cast<size_t>(n - 1)] = term.At(n + 3, 70).bg;
  const int normal = bg[0] == bg[1] ? bg[0] : (bg[0] == bg[2] ? bg[0] : bg[1]);
  int found = -1;
  for (int n = 1; n <= 18; ++n) {
    if (bg[static_cast<size_t>(n - 1)] == normal) continue;
    if (found != -1) return -1;
    found = n;
  }
  return found;
}

bool BarStands(const PtyTerminal& term) {
  return term.At(3, 10).character == kFullBlock && term.At(22, 10).character == kFullBlock;
}

// The moments of one turn that fall on the game's tick grid, each right after a pause.
struct TurnMarks {
  Mark ok;        // "OK ANN, here's your ..." (after the spinner's last pause)
  Mark answers;   // the four answers (18 ticks later)
  Mark question;  // the question (57 ticks later: three clicks and pauses)
  Mark bar;       // the countdown bar (after the beep and a 12-tick pause)
};

// From the spinner's stop to the countdown bar: ShowAnswers' 18 ticks, the preview's 3 x (1 + 18),
// the question's 2-tick beep and 12-tick pause.
constexpr int kAnswersTicks = 18;
constexpr int kQuestionTicks = kAnswersTicks + 3 * 19;
constexpr int kBarTicks = kQuestionTicks + 2 + 12;

TurnMarks AwaitQuestion(PtyTerminal& term) {
  TurnMarks m{};
  m.ok = Await(
      term, [&] { return term.Text(3, 20, 3) == "OK "; }, "the OK line");
  const std::string before = term.Text(14, 20, 36) + term.Text(15, 20, 36);
  m.answers = Await(
      term, [&] { return term.Text(7, 20, 3) == "A. "; }, "the answers");
  m.question = Await(
      term, [&] { return term.Text(14, 20, 36) + term.Text(15, 20, 36) != before; },
      "the question");
  m.bar = Await(
      term, [&] { return BarStands(term); }, "the countdown bar");
  return m;
}

const char* kTurnPrompt = "ANN, hit any key to start spinner.";

// The turn's prompt stands: start the spinner, and wait until it asks to be stopped.
void StartSpinner(PtyTerminal& term) {
  AfterBeep(term);
  term.Send(" ");
  Expect(
      term, [&] { return term.Text(3, 20, 28) == "Hit any key to stop spinner."; }, "the spinner");
}

// After an answer or the time running out: past the offer to reveal the answer, on to the next
// turn's prompt or the end of the game. True at the next turn's prompt.
bool FinishTurn(PtyTerminal& term) {
  for (;;) {
    Expect(
        term,
        [&] {
          return term.ScreenContains("F5 for correct answer") || term.ScreenContains(kTurnPrompt) ||
                 term.ScreenContains("Play again (Y/N)") ||
                 term.ScreenContains("Exit to DOS (Y/N)?");
        },
        "the end of the turn");
    if (!term.ScreenContains("F5 for correct answer")) return term.ScreenContains(kTurnPrompt);
    term.Send(" ");
    Expect(
        term, [&] { return !term.ScreenContains("F5 for correct answer"); }, "the offer to close");
  }
}

double Ms(Clock::duration d) {
  return Seconds(d) * 1000.0;
}

// A whole ten-round game; or, with only the first turn, just the bytes and the countdown.
void PlayTenRounds(bool firstTurnOnly) {
  e2e::GameFolder folder;
  PtyTerminal term(Game(folder, {"P:ANN"}));
  ExpectText(term, "Hit any key to start");
  term.Send(" ");
  ExpectText(term, "Do you want the sound on (Y/N)?");
  AfterBeep(term);
  term.Send("y");
  ExpectText(term, kTurnPrompt);
  AwaitQuiet(term);

  // The reference: a full repaint of this screen, as a resize makes the game send.
  term.Resize(26, 80);
  AwaitQuiet(term);
  const uint64_t beforeRepaint = Bytes(term);
  term.Resize(25, 80);
  ExpectText(term, kTurnPrompt);
  AwaitQuiet(term);
  const double fullRepaint = static_cast<double>(Bytes(term) - beforeRepaint);
  const std::string repaintReference = "full repaint: " + Format("%.0f bytes", fullRepaint);

  // Turn 1: the spinner runs twice round the wheel, the time runs out, the offer is declined.
  const Mark turnStart = MarkNow(term);
  StartSpinner(term);
  Expect(
      term, [&] { return HighlightedSlot(term) > 0; }, "a highlighted slot");
  int slot = HighlightedSlot(term);
  const Mark firstStep = MarkNow(term);
  int steps = 0;
  while (steps < 36) {
    Expect(
        term,
        [&] {
          const int now = HighlightedSlot(term);
          return now > 0 && now != slot;
        },
        "the spinner's next step");
    const int now = HighlightedSlot(term);
    steps += (now - slot + 18) % 18;
    slot = now;
  }
  const Mark lastStep = MarkNow(term);
  term.Send(" ");

  std::vector<TurnMarks> turns;
  turns.push_back(AwaitQuestion(term));
  std::array<Mark, 21> cell{};  // cell[s]: the bar's cell of second s turned
  for (int s = 1; s <= 20; ++s) {
    cell[static_cast<size_t>(s)] = Await(
        // Turned to the dark shade; the last one may be gone with the whole bar by the time it is
        // read, as the bar is erased at once when the time is up.
        term, [&] { return term.At(s + 2, 10).character != kFullBlock; },
        "second " + std::to_string(s) + " of the countdown");
  }
  if (!FinishTurn(term)) Fail(term, "the second turn");
  const Mark turnEnd = MarkNow(term);
  long peakKb = -1;
  uint64_t gameBytes = 0;
  if (!firstTurnOnly) {
    // Turns 2 to 10: the spinner stopped at once, "A" answered as soon as the bar stands.
    for (int turn = 2; turn <= 10; ++turn) {
      StartSpinner(term);
      term.Send(" ");
      turns.push_back(AwaitQuestion(term));
      term.Send("A");
      const bool nextTurn = FinishTurn(term);
      if (nextTurn != (turn < 10)) Fail(term, "turn " + std::to_string(turn + 1));
    }
    if (term.ScreenContains("Play again (Y/N)")) {
      Pump(term, 100ms);
      term.Send("n");
      ExpectText(term, "Exit to DOS (Y/N)?");
    }
    peakKb = StatusKb(term.Pid(), "VmHWM");
    gameBytes = Bytes(term);
    Pump(term, 100ms);
    term.Send("y");
    ExpectText(term, "Thanks for Playing Korvalen 95");
    term.Send(" ");
    const auto exit = term.WaitExit();
    if (!exit || exit->Status() != 0) Fail(term, "the game to end with status 0");
  }

  // --- Bytes to the terminal ---
  const double perStep = static_cast<double>(lastStep.bytes - firstStep.bytes) / steps;
  Figure("Bytes to the terminal: per spinner step (mean of " + std::to_string(steps) + ")",
         Format("%.1f bytes", perStep), "<= 80 bytes", Verdict(perStep <= kStepBytesGoal),
         repaintReference);
  const double perSecond = static_cast<double>(cell[19].bytes - cell[1].bytes) / 18.0;
  Figure("Bytes to the terminal: per countdown second (mean of 18)",
         Format("%.1f bytes", perSecond), "-", "-", repaintReference);
  Figure("Bytes to the terminal: a whole turn (36 spinner steps, time runs out)",
         Format("%.0f bytes", static_cast<double>(turnEnd.bytes - turnStart.bytes)), "-", "-",
         repaintReference);
  if (!firstTurnOnly) {
    Figure("Bytes to the terminal: the whole ten-round game, from exec",
           Format("%.1f KB", static_cast<double>(gameBytes) / 1024.0), "-", "-");
  }

  // --- Timing ---
  // The countdown starts on a tick's edge (after the question's pause), so the bar's last cell
  // turns exactly 380 ticks after the bar is drawn.
  const double countdown = Seconds(cell[20].at - turns[0].bar.at);
  Figure("Timing: the 380-tick countdown, bar drawn to its last cell", Format("%.3f s", countdown),
         "20.88 s +- 1 tick", Verdict(std::abs(countdown - 20.88) <= kTickSeconds),
         "380 ticks: " + Format("%.3f s", 380 * kTickSeconds));
  double worstCell = 0;
  for (int s = 1; s <= 20; ++s) {
    const double expected = 19.0 * s * kTickSeconds;
    worstCell = std::max(
        worstCell, std::abs(Seconds(cell[static_cast<size_t>(s)].at - turns[0].bar.at) - expected));
  }
  Figure("Timing: countdown seconds, worst cell off its 19-tick mark",
         Format("%.1f ms", worstCell * 1000), "< 1 tick (54.9 ms)",
         Verdict(worstCell * 1000 < kTickMs));

  if (firstTurnOnly) return;

  // The ten turns' stretches that are nothing but pauses, summed: spinner stop to the bar.
  double sum = 0;
  for (const TurnMarks& t : turns) sum += Seconds(t.bar.at - t.ok.at);
  const double expectedSum = 10.0 * kBarTicks * kTickSeconds;
  Figure("Timing: ten rounds' pauses (stop of the spinner to the bar) summed",
         Format("%.3f s", sum), "within 1 tick",
         Verdict(std::abs(sum - expectedSum) <= kTickSeconds),
         std::to_string(10 * kBarTicks) + " ticks: " + Format("%.3f s", expectedSum));

  // Drift: every moment that ends a pause lies on the game's tick grid. Measured against the grid
  // through the first of them, the last turn's moments must sit where the first turn's do.
  const auto origin = turns[0].ok.at;
  auto offGrid = [&](Clock::time_point at) {
    const double ticks = Seconds(at - origin) / kTickSeconds;
    return (ticks - std::round(ticks)) * kTickMs;
  };
  auto turnOffset = [&](const TurnMarks& t) {
    return (offGrid(t.ok.at) + offGrid(t.answers.at) + offGrid(t.question.at) + offGrid(t.bar.at)) /
           4.0;
  };
  double worst = 0;
  for (const TurnMarks& t : turns) {
    for (const Mark* m : {&t.ok, &t.answers, &t.question, &t.bar})
      worst = std::max(worst, std::abs(offGrid(m->at)));
  }
  const double drift = turnOffset(turns.back()) - turnOffset(turns.front());
  const double span = Seconds(turns.back().bar.at - origin);
  Figure("Timing: drift over the game, last turn against the first (" + Format("%.0f s", span) +
             " apart)",
         Format("%+.2f ms", drift), "no drift (< 1 tick)", Verdict(std::abs(drift) < kTickMs),
         "worst moment off the tick grid: " + Format("%.2f ms", worst));

  // --- Memory ---
  const double mb = static_cast<double>(peakKb) / 1024.0;
  Figure("Memory: peak RSS of the real binary, whole ten-round game", Format("%.1f MB", mb),
         "<= 16 MB", Verdict(peakKb > 0 && mb <= kMemoryGoalMb));
}

// ---------------------------------------------------------------------------------------------
// Start-up.

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

void Startup(int runs) {
  e2e::GameFolder folder;
  std::vector<double> title;
  std::vector<double> bare;
  for (int i = 0; i < runs; ++i) {
    {
      const auto start = Clock::now();
      PtyTerminal term(Game(folder));
      ExpectText(term, "Hit any key to start");
      title.push_back(Ms(Clock::now() - start));
    }
    {
      // The same pty and harness around a program that only prints a line and ends.
      e2e::ChildOptions options;
      options.program = "/bin/echo";
      options.args = {"READY"};
      const auto start = Clock::now();
      PtyTerminal term(options);
      ExpectText(term, "READY");
      bare.push_back(Ms(Clock::now() - start));
    }
  }
  const double median = Median(title);
  Figure("Start-up: exec to the title screen drawn (median of " + std::to_string(runs) + ")",
         Format("%.1f ms", median), "<= 30 ms", Verdict(median <= kStartupGoalMs),
         "/bin/echo in the same pty: " + Format("%.1f ms", Median(bare)));
  Figure("Start-up: slowest of the runs",
         Format("%.1f ms", *std::max_element(title.begin(), title.end())), "-", "-");
}

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  using namespace korvalen::bench;
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "--spin" && argc == 3) return Spin(std::atof(argv[2]));
    if (mode == "idle") {
      Idle(argc > 2 ? std::atof(argv[2]) : 10.0);
    } else if (mode == "game") {
      PlayTenRounds(false);
    } else if (mode == "turn") {
      PlayTenRounds(true);
    } else if (mode == "startup") {
      Startup(argc > 2 ? std::atoi(argv[2]) : 15);
    } else {
      std::fprintf(stderr, "usage: bench_terminal idle [seconds] | game | turn | startup [runs]\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_terminal %s: %s\n", mode.c_str(), e.what());
    Figure("bench_terminal " + mode, "failed", "-", "MISSED");
    return 1;
  }
  return 0;
}
