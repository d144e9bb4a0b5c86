// SPDX-License-Identifier: GPL-3.0-or-later
// The real game in a pseudo-terminal, measured from outside: how often it wakes and what it costs
// while it waits and plays, what it sends to the terminal, how exactly it keeps time, how fast it
// starts and how much memory it takes, beside a curses program from Debian (bsdgames' hangman).
// Every figure is printed as a line for bench/run.sh (figures.h).
//
//   bench_terminal waits [seconds]  wake-ups and CPU per thread: prompts, spinner, countdown,
//                                   with the sound off (NOSOUND) and on
//   bench_terminal game             one ten-round game: bytes, the countdown, drift, memory
//   bench_terminal turn             its first turn only: bytes and the countdown
//   bench_terminal startup [runs]   exec to the title screen drawn, and peak memory, beside hangman
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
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
#include <set>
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

constexpr double kStepBytesGoal = 80;
// A countdown or a spinner polls once a tick: 18.2 wake-ups a second, and a little room.
constexpr double kTickWakeupsGoal = 20;
// A countdown with the sound on: every thread of the game together.
constexpr double kAllThreadsWakeupsGoal = 60;
// The start of the sound-on measurements at a prompt: after its beep and the time the speaker
// keeps the audio after a sound (32 ticks, 1.76 s).
constexpr auto kAudioKept = 2s;
// The peers: a curses program from Debian that waits for a key without waking, and a plain one
// (bsdgames).
constexpr const char* kPeer = "/usr/games/hangman";
constexpr const char* kQuizPeer = "/usr/games/quiz";
// A terminal game with the sound off starts in at most twice hangman's time and takes at most
// twice its memory, with no more than a handful of shared libraries (the C and C++ runtimes,
// curses and its terminfo).
constexpr double kPeerFactor = 2;
constexpr int kLibrariesGoal = 8;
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

// How many times a thread has gone to sleep by itself (voluntary_ctxt_switches), -1 when unknown.
int64_t VoluntarySwitches(const fs::path& task) {
  std::ifstream status(task / "status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0) return std::stoll(line.substr(24));
  }
  return -1;
}

// The scheduler's statistics of every thread of one process (/proc/<pid>/task/*/schedstat and
// status): the time each ran, in ns, and how often it woke. A thread may end meanwhile and take its
// statistics with it, so the threads are looked at again and again while the measurement runs, and
// each keeps what it was last seen with. The game's own thread is the one whose id is the
// process's; every other one is an audio thread (SDL's, or its driver's).
class ThreadMeter {
 public:
  struct Use {
    int64_t ns = 0;
    int64_t wakeups = 0;
  };
  struct Split {
    Use game;
    Use audio;
    int audioThreads = 0;  // audio threads seen during the measurement
  };

  explicit ThreadMeter(pid_t pid) : pid_(pid), proc_("/proc/" + std::to_string(pid)) {
    Look();
    first_ = last_;
  }
  void Look() {
    std::error_code error;
    for (const auto& task : fs::directory_iterator(proc_ / "task", error)) {
      std::ifstream schedstat(task.path() / "schedstat");
      Use use;
      int64_t waitedNs = 0;
      int64_t slices = 0;
      if (!(schedstat >> use.ns >> waitedNs >> slices)) continue;
      // Every sleep ends in a wake-up and is one voluntary switch. The scheduler's count of
      // slices also counts the times the thread was put aside for another (the harness reading
      // what the game just wrote), which are no wake-ups of the game's own.
      use.wakeups = VoluntarySwitches(task.path());
      if (use.wakeups < 0) use.wakeups = slices;
      last_[std::stoi(task.path().filename().string())] = use;
    }
  }
  Split Used() {
    Look();
    Split split;
    for (const auto& [tid, use] : last_) {
      const auto it = first_.find(tid);
      const Use before = it == first_.end() ? Use{} : it->second;  // started meanwhile: all of it
      Use& into = tid == pid_ ? split.game : split.audio;
      into.ns += use.ns - before.ns;
      into.wakeups += use.wakeups - before.wakeups;
      if (tid != pid_) ++split.audioThreads;
    }
    return split;
  }
  // Every audio thread seen since the meter began, those that were there at its start included.
  int AudioThreadsSeen() const {
    return static_cast<int>(
        std::count_if(last_.begin(), last_.end(), [&](const auto& t) { return t.first != pid_; }));
  }

 private:
  pid_t pid_;
  fs::path proc_;
  std::map<int, Use> first_;
  std::map<int, Use> last_;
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
// Wake-ups and CPU while the game waits and plays.

// Measures the process for that long while reading its output (so it never waits on a full
// terminal), looking at its threads every 2 ms: an audio thread that lives for one click (some
// 70 ms) is seen many times, and what it did after the last look (a wake-up at most) is lost.
// `session` sees every thread too.
ThreadMeter::Split Measure(PtyTerminal& term, Clock::duration d, ThreadMeter& session) {
  ThreadMeter meter(term.Pid());
  const auto end = Clock::now() + d;
  while (Clock::now() < end) {
    Pump(term, std::min<Clock::duration>(2ms, end - Clock::now()));
    meter.Look();
    session.Look();
  }
  return meter.Used();
}

std::string SoundName(bool sound) {
  return sound ? "sound on" : "NOSOUND";
}

// A wait for a key: no wake-up at all.
void WaitFigure(const std::string& where, bool sound, const ThreadMeter::Split& used,
                double seconds) {
  const int64_t wakeups = used.game.wakeups + used.audio.wakeups;
  const double cpu = 100.0 * static_cast<double>(used.game.ns + used.audio.ns) / 1e9 / seconds;
  Figure("Wake-ups waiting: " + where + ", " + SoundName(sound) + " (" + Format("%.0f s", seconds) +
             ")",
         std::to_string(wakeups) + " (game " + std::to_string(used.game.wakeups) + ", audio " +
             std::to_string(used.audio.wakeups) + ")",
         "0", Verdict(wakeups == 0), "CPU " + Format("%.4f %% of a core", cpu));
}

// A spinner or a countdown: the game's thread wakes once a tick; an audio thread plays the clicks
// while the sound is on. A countdown with the sound on, a click a second, has a limit on all its
// threads together too.
void TickFigure(const std::string& where, bool sound, const ThreadMeter::Split& used,
                double seconds, bool allLimited = false) {
  const double game = static_cast<double>(used.game.wakeups) / seconds;
  const double audio = static_cast<double>(used.audio.wakeups) / seconds;
  const double cpu = 100.0 * static_cast<double>(used.game.ns + used.audio.ns) / 1e9 / seconds;
  const bool all = sound && allLimited;
  const bool met = game <= kTickWakeupsGoal && (sound || used.audioThreads == 0) &&
                   (!all || game + audio <= kAllThreadsWakeupsGoal);
  std::string goal =
      sound ? "game <= 20/s (18.2 ticks)" : "game <= 20/s (18.2 ticks), no audio thread";
  if (all) goal = "all threads <= 60/s, " + goal;
  Figure("Wake-ups: " + where + ", " + SoundName(sound) + " (" + Format("%.0f s", seconds) + ")",
         (all ? Format("all threads %.1f/s: ", game + audio) : std::string()) +
             Format("game %.1f/s", game) + Format(", audio %.1f/s", audio),
         goal, Verdict(met),
         "CPU " + Format("%.3f %% of a core", cpu) +
             (sound ? ", the audio threads play the clicks (" + std::to_string(used.audioThreads) +
                          " seen)"
                    : ""));
}

// One game, from the title to a countdown, with the sound off (NOSOUND: no sound prompt, the
// players typed in) or on (P:ANN, "y" at the sound prompt).
void Waits(bool sound, double seconds) {
  const auto d =
      std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
  e2e::GameFolder folder;
  PtyTerminal term(Game(
      folder, sound ? std::vector<std::string>{"P:ANN"} : std::vector<std::string>{"NOSOUND"}));
  ThreadMeter session(term.Pid());
  ExpectText(term, "Hit any key to start");
  AwaitQuiet(term);
  WaitFigure("title screen", sound, Measure(term, d, session), seconds);

  term.Send(" ");
  if (sound) {
    ExpectText(term, "Do you want the sound on (Y/N)?");
    Pump(term, kAudioKept);
    WaitFigure("sound prompt, from 2 s after its beep", sound, Measure(term, d, session), seconds);
    term.Send("y");
  } else {
    ExpectText(term, "How many players (1-4)?");
    AfterBeep(term);
    term.Send("1");
    ExpectText(term, "Player #1");
    AwaitQuiet(term);
    WaitFigure("name field (line editor)", sound, Measure(term, d, session), seconds);
    term.Send("ANN\r");
  }
  ExpectText(term, kTurnPrompt);
  if (sound) {
    Pump(term, kAudioKept);
  } else {
    AwaitQuiet(term);
  }
  WaitFigure(sound ? "start-of-turn prompt, from 2 s after its beep" : "start-of-turn prompt",
             sound, Measure(term, d, session), seconds);

  StartSpinner(term);
  Pump(term, 500ms);
  TickFigure("spinner", sound, Measure(term, 5s, session), 5);
  term.Send(" ");
  Expect(
      term, [&] { return BarStands(term); }, "the countdown bar", 30s);
  Pump(term, 1s);
  const double countdown = std::min(seconds, 15.0);
  TickFigure(
      "countdown", sound,
      Measure(term,
              std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(countdown)),
              session),
      countdown, true);
  if (!sound) {
    const int threads = session.AudioThreadsSeen();
    Figure("Audio threads at any point, NOSOUND (title to countdown)", std::to_string(threads), "0",
           Verdict(threads == 0));
  }
  term.Signal(SIGTERM);
  if (!term.WaitExit()) Fail(term, "the game to end on SIGTERM");
}

// ---------------------------------------------------------------------------------------------
// Start-up.

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? -1 : (v[(v.size() - 1) / 2] + v[v.size() / 2]) / 2;
}

// The time from just before the harness starts a program to the moment `text` has arrived on its
// screen; the program then goes on in `then`.
double StartMs(const e2e::ChildOptions& options, std::string_view text,
               const std::function<void(PtyTerminal&)>& then = {}) {
  const auto start = Clock::now();
  PtyTerminal term(options);
  ExpectText(term, text);
  const double ms = Ms(Clock::now() - start);
  if (then) then(term);
  return ms;
}

// A program run to its end without a terminal (its output to /dev/null): from just before the
// fork to its end, in ms, and its peak memory (ru_maxrss) in kB.
struct Run {
  double ms = -1;
  long peakKb = -1;
};
Run RunToEnd(const std::string& program, const std::vector<std::string>& args) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "r", stdin)) _exit(126);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child) return {};
  return {Ms(Clock::now() - start), usage.ru_maxrss};
}

// The shared libraries a running process has mapped.
int SharedLibraries(pid_t pid) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  std::set<std::string> libraries;
  std::string line;
  while (std::getline(maps, line)) {
    const size_t path = line.find('/');
    if (path != std::string::npos && line.find(".so", path) != std::string::npos)
      libraries.insert(line.substr(path));
  }
  return static_cast<int>(libraries.size());
}

std::string Mb(double kb) {
  return Format("%.1f MB", kb / 1024.0);
}

double Fastest(const std::vector<double>& v) {
  return v.empty() ? -1 : *std::min_element(v.begin(), v.end());
}

// A peer from Debian's bsdgames, measured in the same runs as the game: to its first screen (the
// text it shows once it waits for the player), its shared libraries and its peak memory there.
struct Peer {
  std::string name;
  e2e::ChildOptions options;
  std::string firstScreen;
  std::vector<double> ms, kb;
  int libraries = 0;

  void Run() {
    ms.push_back(StartMs(options, firstScreen, [&](PtyTerminal& t) {
      kb.push_back(static_cast<double>(StatusKb(t.Pid(), "VmHWM")));
      libraries = SharedLibraries(t.Pid());
    }));
  }
};

void Startup(int runs) {
  e2e::GameFolder folder;
  e2e::GameFolder noScreen;  // without its game screen: the fatal error report instead of a title
  fs::remove(noScreen.Path() / "KORVALEN.SCR");
  // hangman, a curses game, waits for a guess; quiz, a plain stdio game, asks its first question.
  std::vector<Peer> peers(2);
  peers[0].name = "hangman";
  peers[0].options.program = kPeer;
  peers[0].firstScreen = "Guess:";
  peers[1].name = "quiz";
  peers[1].options.program = kQuizPeer;
  peers[1].options.args = {"function", "ed-command"};
  peers[1].firstScreen = "?";
  e2e::ChildOptions bare;  // the harness by itself: a program that only prints a line and ends
  bare.program = "/bin/echo";
  bare.args = {"READY"};

  std::vector<double> silent, sound, loading, trueMs, bareMs;
  std::vector<double> silentKb, soundKb, soundingKb;
  std::vector<double> fatal;
  size_t titleBytes = 0;
  size_t fatalBytes = 0;
  int libraries = 0;
  int soundLibraries = 0;
  int soundingLibraries = 0;
  for (int i = 0; i < runs; ++i) {
    silent.push_back(
        StartMs(Game(folder, {"NOSOUND"}), "Hit any key to start", [&](PtyTerminal& t) {
          silentKb.push_back(static_cast<double>(StatusKb(t.Pid(), "VmHWM")));
          libraries = SharedLibraries(t.Pid());
          titleBytes = t.Output().size();
        }));
    sound.push_back(StartMs(Game(folder), "Hit any key to start", [&](PtyTerminal& t) {
      soundKb.push_back(static_cast<double>(StatusKb(t.Pid(), "VmHWM")));
      soundLibraries = SharedLibraries(t.Pid());
      // The sound prompt beeps: the audio has started.
      t.Send(" ");
      ExpectText(t, "Do you want the sound on (Y/N)?");
      Pump(t, 200ms);
      soundingKb.push_back(static_cast<double>(StatusKb(t.Pid(), "VmHWM")));
      soundingLibraries = SharedLibraries(t.Pid());
    }));
    // Loaded as the game is, and ended before it takes the terminal; beside the smallest program.
    for (int k = 0; k < 3; ++k) {
      loading.push_back(RunToEnd(KORVALEN_BINARY, {"--version"}).ms);
      trueMs.push_back(RunToEnd("/bin/true", {}).ms);
    }
    for (Peer& peer : peers) peer.Run();
    bareMs.push_back(StartMs(bare, "READY"));
    fatal.push_back(StartMs(Game(noScreen, {"NOSOUND"}), "Hit any key to return to system",
                            [&](PtyTerminal& t) { fatalBytes = t.Output().size(); }));
  }
  const double harness = Median(bareMs);
  const Peer& hangman = peers[0];
  auto peersSaying = [&](const std::function<std::string(const Peer&)>& say) {
    std::string out;
    for (const Peer& peer : peers) out += (out.empty() ? "" : ", ") + peer.name + " " + say(peer);
    return out;
  };
  const std::string peerStarts =
      peersSaying([](const Peer& p) { return Format("%.1f ms", Median(p.ms)); }) +
      Format("; /bin/echo %.1f ms", harness);
  const std::string of = " (median of " + std::to_string(runs) + ")";
  const double silentMs = Median(silent);
  const double soundMs = Median(sound);
  const double startLimit = kPeerFactor * Median(hangman.ms);
  Figure("Start-up: exec to the title screen drawn, NOSOUND" + of, Format("%.1f ms", silentMs),
         "<= 2x hangman's: " + Format("%.1f ms", startLimit), Verdict(silentMs <= startLimit),
         peerStarts);
  Figure("Start-up: exec to the title screen drawn, sound on" + of, Format("%.1f ms", soundMs),
         "<= 30 ms", Verdict(soundMs <= kStartupGoalMs), peerStarts);
  Figure("Shared libraries mapped at the title, NOSOUND", std::to_string(libraries),
         "<= " + std::to_string(kLibrariesGoal), Verdict(libraries <= kLibrariesGoal),
         peersSaying([](const Peer& p) { return std::to_string(p.libraries); }));
  Figure("Shared libraries mapped at the title, sound on", std::to_string(soundLibraries), "-", "-",
         "once the audio plays: " + std::to_string(soundingLibraries));
  // Where the time goes, from the fastest of each kind of run (the least disturbed by the other
  // work on a shared machine). `korvalen --version`, run to its end without a terminal, is loaded
  // as the game is and ends before it takes the terminal: less /bin/true run the same way, that is
  // the loading. The fatal error report of a folder without its game screen comes once the locale
  // and curses are ready, with a small screen; the title adds the files read before it and its
  // whole screen. Both are taken in the pty, less the harness around /bin/echo and the loading.
  // Differences of runs on a shared machine are a guide, with no limit of their own.
  const double load = Fastest(loading) - Fastest(trueMs);
  const double inPty = Fastest(bareMs);
  Figure("Start-up, where it goes: loading (korvalen --version less /bin/true, fastest runs)",
         Format("%.1f ms", load), "-", "-", "the program and its shared libraries");
  Figure(
      "Start-up, where it goes: the locale and curses (to the first screen of a fatal error)",
      Format("%.1f ms", Fastest(fatal) - inPty - load), "-", "-",
      "hangman's whole start, less the harness: " + Format("%.1f ms", Fastest(hangman.ms) - inPty));
  Figure("Start-up, where it goes: the files and the title screen, NOSOUND",
         Format("%.1f ms", Fastest(silent) - Fastest(fatal)), "-", "-",
         "the title: " + Format("%.0f bytes", static_cast<double>(titleBytes)) +
             " to the terminal; the fatal error: " +
             Format("%.0f bytes", static_cast<double>(fatalBytes)));

  const double libraryKb = static_cast<double>(RunToEnd(KORVALEN_BINARY, {"--version"}).peakKb);
  const double memoryLimit = kPeerFactor * Median(hangman.kb);
  const std::string peerMemory = peersSaying([](const Peer& p) { return Mb(Median(p.kb)); }) +
                                 "; korvalen --version " + Mb(libraryKb);
  Figure("Memory: peak RSS at the title, NOSOUND", Mb(Median(silentKb)),
         "<= 2x hangman's: " + Mb(memoryLimit), Verdict(Median(silentKb) <= memoryLimit),
         peerMemory);
  Figure("Memory: peak RSS at the title, sound on", Mb(Median(soundKb)), "-", "-", peerMemory);
  Figure("Memory: peak RSS once the audio plays (the sound prompt's beep)", Mb(Median(soundingKb)),
         "-", "-", peerMemory);
}

}  // namespace
}  // namespace korvalen::bench

int main(int argc, char** argv) {
  using namespace korvalen::bench;
  const std::string mode = argc > 1 ? argv[1] : "";
  try {
    if (mode == "waits") {
      const double seconds = argc > 2 ? std::atof(argv[2]) : 10.0;
      Waits(false, seconds);
      Waits(true, seconds);
    } else if (mode == "game") {
      PlayTenRounds(false);
    } else if (mode == "turn") {
      PlayTenRounds(true);
    } else if (mode == "startup") {
      Startup(argc > 2 ? std::atoi(argv[2]) : 15);
    } else {
      std::fprintf(stderr,
                   "usage: bench_terminal waits [seconds] | game | turn | startup [runs]\n");
      return 2;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "bench_terminal %s: %s\n", mode.c_str(), e.what());
    Figure("bench_terminal " + mode, "failed", "-", "MISSED");
    return 1;
  }
  return 0;
}
