// SPDX-License-Identifier: GPL-3.0-or-later
// The real korvalen in its window on a virtual X display of the test's own (Xvfb), with real X key
// events: the manual opened from a help page in a window of its own, a whole turn played (Alt+N
// among the keys), the way out through the exit screen, and closing the window as a window
// manager does, which is a hang-up. The screen is read back from the window's pixels. The game's
// clock runs a few times faster (the test-only KORVALEN_TEST_CLOCK_SPEED).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "files/files.h"
#include "game/questions/question_file.h"
#include "game_folder.h"
#include "window_screen.h"
#include "x_session.h"

namespace korvalen::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kQuestions = 45;
constexpr int kClockSpeed = 4;
constexpr const char* kTitle = "Korvalen";
constexpr const char* kManualTitle = "Korvalen manual";

// A bank whose right answer always reads "Right", so the test can read it off the screen.
std::vector<uint8_t> TestBank() {
  std::vector<QuestionRecord> records;
  for (int n = 1; n <= kQuestions; ++n) {
    const char letter = static_cast<char>('A' + (n - 1) % 4);
    QuestionRecord q;
    q.questionLines = {"Test question " + std::to_string(n) + "?", "Asked by the window's test.",
                       ""};
    for (size_t a = 0; a < 4; ++a) {
      q.answerTexts[a] =
          'A' + static_cast<int>(a) == letter ? "Right" : "Wrong " + std::to_string(a + 1);
    }
    q.answerLetter = letter;
    records.push_back(q);
  }
  return question_file::QuestionFileBytes(records);
}

void WriteBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary) << std::string(bytes.begin(), bytes.end());
}

class WindowGame : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!OnPath("Xvfb")) GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb)";
    ASSERT_TRUE(OnPath("xdotool")) << "xdotool is needed to press keys (Debian package xdotool)";
    x = std::make_unique<XSession>();
    ASSERT_TRUE(x->Ready()) << "no virtual X display could be started";
    WriteBytes(folder / "KORVALEN.ANS", TestBank());
    std::vector<uint8_t> order;
    for (int n = 1; n <= kQuestions; ++n) {
      console::AppendLe32(order, std::bit_cast<uint32_t>(float(n)));
    }
    WriteBytes(folder / "KORVALEN.QUE", order);
    std::vector<uint8_t> state;
    console::AppendLe16(state, 0x7FFF);  // past the order's end: a new order is drawn
    WriteBytes(folder / "KORVALEN.CFG", state);
  }

  // The game in its window with square pixels: on this display it opens at 1440x800, the text
  // mode twice as large.
  void Start(std::vector<std::string> args) {
    args.insert(args.begin(), "--window=square");
    game =
        std::make_unique<XProgram>(*x, KORVALEN_BINARY, args, folder.Path().string(),
                                   std::vector<std::pair<std::string, std::string>>{
                                       {"KORVALEN_TEST_CLOCK_SPEED", std::to_string(kClockSpeed)}});
    const auto found = x->FindShown(kTitle);
    ASSERT_TRUE(found) << "the game's window never showed";
    window = *found;
  }

  // Waits until the window shows what check wants; the last screen read for a failure message.
  ::testing::AssertionResult Eventually(const std::function<bool(const WindowScreen&)>& check,
                                        Clock::duration timeout = 10s) {
    const auto until = Clock::now() + timeout;
    Capture capture;
    do {
      capture = x->Grab(window);
      if (WindowScreen screen(capture); screen.Whole() && check(screen)) {
        return ::testing::AssertionSuccess();
      }
      std::this_thread::sleep_for(20ms);
    } while (Clock::now() < until);
    WindowScreen screen(capture);
    return ::testing::AssertionFailure()
           << "the window (" << capture.width << "x" << capture.height << ") shows:\n"
           << screen.Dump();
  }
  ::testing::AssertionResult Shows(int row, int column, const std::string& text,
                                   Clock::duration timeout = 10s) {
    return Eventually(
        [&](const WindowScreen& s) {
          return s.Text(row, column, static_cast<int>(text.size())) == text;
        },
        timeout);
  }
  // A key the game may throw away (a prompt that beeps first drops what came meanwhile), pressed
  // again until the window shows it was taken.
  ::testing::AssertionResult PressUntil(const std::string& key, int row, int column,
                                        const std::string& text) {
    for (int attempt = 0; attempt < 8; ++attempt) {
      x->Keys(window, {key});
      if (Shows(row, column, text, 1500ms)) return ::testing::AssertionSuccess();
    }
    return Shows(row, column, text, 0s);
  }

  GameFolder folder;
  std::unique_ptr<XSession> x;
  std::unique_ptr<XProgram> game;
  XWindowId window = 0;
};

TEST_F(WindowGame, TheManualOpensFromAHelpPageInAWindowOfItsOwn) {
  Start({"NOSOUND"});
  ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  ASSERT_TRUE(x->Keys(window, {"F1"}));
  ASSERT_TRUE(Shows(1, 32, "Starting the game"));
  ASSERT_TRUE(Shows(23, 15, "F1 for on-line Manual or any other key to return"));
  ASSERT_TRUE(x->Keys(window, {"F1"}));
  // The manual's window comes; the game's hides while it runs.
  const auto manual = x->FindShown(kManualTitle);
  ASSERT_TRUE(manual) << "the manual's window never showed";
  const XWindowId gameWindow = window;
  window = *manual;
  ASSERT_TRUE(Shows(1, 32, " Korvalen manual "));
  ASSERT_TRUE(Eventually([](const WindowScreen& s) {
    return s.RowText(24).find(" Lines 1-22 of ") != std::string::npos;
  }));
  EXPECT_FALSE(x->Shown(gameWindow));
  ASSERT_TRUE(x->Keys(window, {"Next"}));
  ASSERT_TRUE(Eventually([](const WindowScreen& s) {
    return s.RowText(24).find(" Lines 22-43 of ") != std::string::npos;
  }));
  ASSERT_TRUE(x->Keys(window, {"Escape"}));
  // The game's window again, with the title as it was before the help page.
  window = gameWindow;
  ASSERT_TRUE(x->FindShown(kTitle)) << "the game's window did not come back";
  ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  ASSERT_TRUE(Shows(10, 19, "T H E   S P O R T S   T R I V I A   Q U I Z"));
  EXPECT_TRUE(game->Running());
}

// The manual opens as the game's window was: at its place and size, or full screen.
TEST_F(WindowGame, TheManualOpensWhereTheGameWasAndFullScreenWhenItWas) {
  Start({"NOSOUND"});
  ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  const XWindowId gameWindow = window;
  const std::array<int, 4> placed = {120, 80, console::kTextWidthPx, console::kTextHeightPx};
  x->Place(window, placed[0], placed[1], placed[2], placed[3]);
  auto openManual = [&]() -> std::optional<XWindowId> {
    window = gameWindow;
    if (!x->Keys(window, {"F1"}) || !Shows(23, 15, "F1 for on-line Manual")) return std::nullopt;
    if (!x->Keys(window, {"F1"})) return std::nullopt;
    return x->FindShown(kManualTitle);
  };
  auto closeManual = [&](XWindowId manual) {
    window = manual;
    ASSERT_TRUE(x->Keys(window, {"Escape"}));
    window = gameWindow;
    ASSERT_TRUE(x->FindShown(kTitle)) << "the game's window did not come back";
    ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  };

  const auto manual = openManual();
  ASSERT_TRUE(manual) << "the manual's window never showed";
  EXPECT_EQ(x->Geometry(*manual), placed);
  window = *manual;
  EXPECT_TRUE(Shows(1, 32, " Korvalen manual "));
  closeManual(*manual);

  ASSERT_TRUE(x->Keys(window, {"F11"}));
  const auto fullManual = openManual();
  ASSERT_TRUE(fullManual) << "the manual's window never showed";
  // The whole screen (1600x1200), as SDL opens a window that starts full screen.
  EXPECT_EQ(x->Geometry(*fullManual), (std::array<int, 4>{0, 0, 1600, 1200}));
  closeManual(*fullManual);
  EXPECT_TRUE(game->Running());
}

// The window carries the game's icon, so a window manager shows it rather than a generic one.
TEST_F(WindowGame, TheWindowHasTheGamesIcon) {
  Start({"NOSOUND"});
  const Capture icon = x->Icon(window);
  ASSERT_EQ(icon.width, 64);
  ASSERT_EQ(icon.height, 64);
  // The drawing on a transparent ground: its corner clear, its middle opaque and of some colour.
  EXPECT_EQ(icon.At(0, 0) >> 24, 0u);
  EXPECT_EQ(icon.At(32, 32) >> 24, 0xFFu);
  EXPECT_GT(std::set<uint32_t>(icon.pixels.begin(), icon.pixels.end()).size(), 8u);
}

TEST_F(WindowGame, AWholeTurnWithRealKeysThenTheWayOut) {
  Start({"NOSOUND"});
  ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  ASSERT_TRUE(x->Keys(window, {"space"}));
  // NOSOUND: no sound question; the players, typed as text.
  ASSERT_TRUE(Shows(3, 21, "How many players (1-4)?"));
  ASSERT_TRUE(PressUntil("1", 3, 21, "Player #1"));
  ASSERT_TRUE(x->Keys(window, {"shift+a", "shift+n", "shift+n"}));
  ASSERT_TRUE(Shows(3, 32, "ANN"));
  ASSERT_TRUE(x->Keys(window, {"Return"}));
  ASSERT_TRUE(Shows(3, 20, "ANN, hit any key to start spinner."));
  ASSERT_TRUE(Shows(20, 22, "ANN"));

  // Alt+N alone: the record number, and no "n" typed after it.
  ASSERT_TRUE(PressUntil("alt+n", 24, 34, "Record #   1"));
  ASSERT_TRUE(x->Keys(window, {"space"}));
  ASSERT_TRUE(Shows(24, 34, std::string(18, '\xB2')));
  ASSERT_TRUE(PressUntil("space", 3, 20, "Hit any key to stop spinner."));
  ASSERT_TRUE(x->Keys(window, {"space"}));

  // The answers alone, then the question: the right one read off the screen and pressed.
  std::optional<char> right;
  int value = 0;
  ASSERT_TRUE(Eventually([&](const WindowScreen& s) {
    const std::string line = s.Text(3, 20, 38);
    const std::string head = "OK ANN, here's your ";
    const size_t end = line.find(" pointer.");
    if (line.compare(0, head.size(), head) != 0 || end == std::string::npos) return false;
    value = std::stoi(line.substr(head.size(), end - head.size()));
    for (int row = 7; row <= 10; ++row) {
      if (s.Text(row, 23, 24) == Padded("Right", 24)) right = s.Text(row, 20, 1)[0];
    }
    return right.has_value();
  }));
  EXPECT_TRUE(std::set<int>({100, 250, 500, 750, 1000}).contains(value)) << value;
  ASSERT_TRUE(Shows(14, 20, "Test question "));
  // In capitals: the game's own Caps Lock comes on only with the first countdown.
  ASSERT_TRUE(x->Keys(window, {"shift+" + std::string(1, static_cast<char>(*right - 'A' + 'a'))}));
  ASSERT_TRUE(Shows(3, 36, "CORRECT"));
  // The next turn's prompt, with the points on the score row.
  ASSERT_TRUE(Shows(3, 20, "ANN, hit any key to start spinner.", 20s));
  ASSERT_TRUE(Eventually([&](const WindowScreen& s) {
    std::string digits = s.Text(21, 19, 6);
    std::erase(digits, ',');
    std::erase(digits, ' ');
    if (digits.empty()) return false;
    const int score = std::stoi(digits);
    return score <= value && score >= value - 100;
  }));

  // Esc ends the game: the winner, no more games, the way out.
  ASSERT_TRUE(PressUntil("Escape", 14, 32, "Play again (Y/N)"));
  ASSERT_TRUE(Shows(13, 38, "ANN"));
  ASSERT_TRUE(x->Keys(window, {"n"}));
  ASSERT_TRUE(Shows(21, 31, "Exit to DOS (Y/N)?"));
  ASSERT_TRUE(x->Keys(window, {"y"}));
  ASSERT_TRUE(Shows(9, 25, "Thanks for Playing Korvalen 95"));
  EXPECT_EQ(game->Wait(20s), 0);
  EXPECT_EQ(folder.SavedPosition(), 2);
}

TEST_F(WindowGame, ClosingTheWindowIsAHangUpThatSavesThePosition) {
  Start({"NOSOUND", "P:ANN"});
  ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  ASSERT_TRUE(x->Keys(window, {"space"}));
  ASSERT_TRUE(Shows(3, 20, "ANN, hit any key to start spinner."));
  x->Close(window);
  EXPECT_EQ(game->Wait(10s), 128 + SIGHUP);
  // The new order's first question was not asked: the next start asks it.
  EXPECT_EQ(folder.SavedPosition(), 1);
}

TEST_F(WindowGame, ASignalEndsTheWaitingGameAtOnce) {
  Start({"NOSOUND", "P:ANN"});
  ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  ASSERT_TRUE(x->Keys(window, {"space"}));
  ASSERT_TRUE(Shows(3, 20, "ANN, hit any key to start spinner."));
  // Nothing blinks and no deadline is near: only the signal itself can wake the wait.
  kill(game->Pid(), SIGTERM);
  EXPECT_EQ(game->Wait(10s), 128 + SIGTERM);
  EXPECT_EQ(folder.SavedPosition(), 1);
}

TEST_F(WindowGame, TheDisplayGoingAwayIsAHangUpToo) {
  Start({"NOSOUND", "P:ANN"});
  ASSERT_TRUE(Shows(23, 60, "F1 for help"));
  ASSERT_TRUE(x->Keys(window, {"space"}));
  // The start-of-turn prompt: nothing blinks, so only the display itself can wake the game.
  ASSERT_TRUE(Shows(3, 20, "ANN, hit any key to start spinner."));
  x->EndServer();
  EXPECT_EQ(game->Wait(10s), 128 + SIGHUP);
  EXPECT_EQ(folder.SavedPosition(), 1);
}

TEST_F(WindowGame, AtTwoSizesThePictureIsTheSameAndSharp) {
  Start({"NOSOUND"});
  ASSERT_TRUE(Shows(21, 8, "1 to 4 players"));
  const Capture first = x->Grab(window);
  ASSERT_EQ(WindowScreen(first).Factor(), 2) << first.width << "x" << first.height;
  // Half as large, as a window manager would make it: the same cells, now one pixel a pixel.
  const WindowScreen before(first);
  x->Resize(window, console::kTextWidthPx, console::kTextHeightPx);
  ASSERT_TRUE(Eventually([&](const WindowScreen& s) {
    if (s.Factor() != 1) return false;
    for (int row = 1; row <= console::kRows; ++row) {
      // The title's blinking line aside.
      if (row != 23 && s.RowText(row) != before.RowText(row)) return false;
    }
    return true;
  }));
  // And every pixel of the larger picture a 2x2 square of one colour: sharp, nothing smoothed.
  int smoothed = 0;
  for (int y = 0; y + 1 < first.height; y += 2) {
    for (int x2 = 0; x2 + 1 < first.width; x2 += 2) {
      const uint32_t p = first.At(x2, y);
      if (first.At(x2 + 1, y) != p || first.At(x2, y + 1) != p || first.At(x2 + 1, y + 1) != p)
        ++smoothed;
    }
  }
  EXPECT_EQ(smoothed, 0);
}

// Full screen with no window manager to grant it (as on this display): the X window keeps its
// size, and the picture fits that size, not the screen's. Then back, and the window made half as
// large: the picture follows every way the size changes.
TEST_F(WindowGame, FullScreenWithoutAWindowManagerFitsTheWindowItHas) {
  Start({"NOSOUND"});
  ASSERT_TRUE(Shows(21, 8, "1 to 4 players"));
  const Capture first = x->Grab(window);
  ASSERT_EQ(WindowScreen(first).Factor(), 2) << first.width << "x" << first.height;
  const WindowScreen before(first);
  auto sameCells = [&](const WindowScreen& s) {
    for (int row = 1; row <= console::kRows; ++row) {
      // The title's blinking line aside.
      if (row != 23 && s.RowText(row) != before.RowText(row)) return false;
    }
    return true;
  };
  for (const char* key : {"F11", "F11", "alt+Return"}) {
    SCOPED_TRACE(key);
    ASSERT_TRUE(x->Keys(window, {key}));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(x->Size(window), std::make_pair(first.width, first.height));
    EXPECT_TRUE(Eventually([&](const WindowScreen& s) { return s.Factor() == 2 && sameCells(s); }));
  }
  x->Resize(window, console::kTextWidthPx, console::kTextHeightPx);
  EXPECT_TRUE(Eventually([&](const WindowScreen& s) { return s.Factor() == 1 && sameCells(s); }));
}

// No display, or one that does not answer: a notice that names the display and why, one line
// and nothing of what SDL's libraries would print beside it; not a window nobody sees.
TEST(WindowWithoutDisplay, IsANoticeThatSaysWhy) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> env;
    std::string said;
  };
  const fs::path runtime =
      fs::temp_directory_path() / ("korvalen-runtime-" + std::to_string(getpid()));
  fs::create_directories(runtime);
  const std::vector<Case> cases = {
      {{}, "no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY names one)"},
      {{{"DISPLAY", ":173"}},
       "the X display :173 (DISPLAY) does not answer: nothing listens at /tmp/.X11-unix/X173"},
      {{{"WAYLAND_DISPLAY", "korvalen-none"}},
       "the Wayland display korvalen-none (WAYLAND_DISPLAY) cannot be found: XDG_RUNTIME_DIR, the "
       "folder its socket lies in, is not set"},
      {{{"WAYLAND_DISPLAY", "korvalen-none"}, {"XDG_RUNTIME_DIR", runtime.string()}},
       "the Wayland display korvalen-none (WAYLAND_DISPLAY) does not answer: nothing listens at " +
           (runtime / "korvalen-none").string() + " (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    int err[2];
    ASSERT_EQ(pipe(err), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      unsetenv("DISPLAY");
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("XDG_RUNTIME_DIR");
      unsetenv("SDL_VIDEODRIVER");
      setenv("SDL_AUDIODRIVER", "dummy", 1);
      // In the sanitizer build: what the libraries under SDL keep to the end is not the game's,
      // and the suppressions used are not told on the standard error this test reads.
      setenv("LSAN_OPTIONS", "suppressions=" KORVALEN_LSAN_SUPPRESSIONS ":print_suppressions=0", 1);
      for (const auto& [name, value] : c.env) setenv(name.c_str(), value.c_str(), 1);
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      execl(KORVALEN_BINARY, "korvalen", "--window", "NOSOUND", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(err[1]);
    std::string said;
    char buffer[256];
    for (ssize_t n; (n = read(err[0], buffer, sizeof buffer)) > 0;) said.append(buffer, size_t(n));
    close(err[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    // Our line alone: "XDG_RUNTIME_DIR is invalid or not set", say, is libwayland's, not ours.
    EXPECT_TRUE(said.starts_with("korvalen: ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
  }
  fs::remove_all(runtime);
}

}  // namespace
}  // namespace korvalen::e2e
