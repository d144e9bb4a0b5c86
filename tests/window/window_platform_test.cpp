// SPDX-License-Identifier: GPL-3.0-or-later
// The window platform on SDL's offscreen video driver: what the window shows, pixel for pixel,
// how it fits the picture to two window sizes, the keys SDL's events give, the blink as the only
// reason to draw while waiting, and closing the window as a hang-up.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "console/program_end.h"
#include "platforms/host/exit_signals.h"
#include "platforms/host/native_host.h"
#include "platforms/vga/picture_fit.h"
#include "platforms/vga/vga_text_mode.h"
#include "platforms/window/signal_wake_event.h"
#include "platforms/window/window_platform_impl.h"

namespace korvalen::console {
namespace {

using namespace std::chrono_literals;

constexpr uint32_t kBlack = 0xFF000000;
constexpr uint32_t kBlue = 0xFF0000AA;
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr int64_t kMs = 1'000'000;

class WindowPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    unsetenv(kTestClockSpeedVariable);
  }

  void Open(bool squarePixels = true) {
    WindowOptions options;
    options.squarePixels = squarePixels;
    options.host = &NativeHost();
    platform = std::make_unique<WindowPlatform>(options);
    Resize(kTextWidthPx, kTextHeightPx);
  }

  // The window made this large, as a window manager would, and drawn again.
  void Resize(int toWidth, int toHeight) {
    SDL_SetWindowSize(platform->window(), toWidth, toHeight);
    platform->readKey(platform->nowNs());  // takes the window's events
    platform->show(cells, cursor);
    Frame();
  }

  void Frame() { window = platform->ReadWindow(width, height); }
  uint32_t At(int x, int y) const {
    return window[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
  }
  void Put(int row, int column, uint8_t character, uint8_t attribute) {
    cells[static_cast<size_t>(CellIndex(row, column))] = {character, attribute};
  }
  // The text mode's own picture of the cells, as the VGA renderer draws it.
  std::vector<uint32_t> Expected(BlinkPhases phases = {}) const {
    std::vector<uint32_t> pixels(static_cast<size_t>(kTextWidthPx) * kTextHeightPx);
    RenderScreen(cells, cursor, phases, pixels);
    return pixels;
  }
  // Waits (through the platform, so the window draws its blink) until check holds; false when it
  // did not within a second.
  template <typename Check>
  bool Within(Check check) {
    const auto until = std::chrono::steady_clock::now() + 1s;
    while (std::chrono::steady_clock::now() < until) {
      platform->readKey(platform->nowNs() + 10 * kMs);
      Frame();
      if (check()) return true;
    }
    return false;
  }

  std::unique_ptr<WindowPlatform> platform;
  ScreenImage cells{};
  CursorState cursor{};
  std::vector<uint32_t> window;
  int width = 0;
  int height = 0;
};

TEST_F(WindowPlatformTest, TheWindowShowsTheTextModePixelForPixel) {
  Open();
  Put(3, 10, 'A', 0x1F);
  Put(4, 11, 0xC0, 0x1F);  // a box corner: its ninth column repeats the eighth
  Put(5, 12, 0xB1, 0x1F);  // a shade: its ninth column is background
  for (int colour = 0; colour < 16; ++colour) {
    Put(10, colour + 1, 0xDB, static_cast<uint8_t>(colour));
    Put(11, colour + 1, ' ', static_cast<uint8_t>((colour & 7) << 4));
  }
  platform->show(cells, cursor);
  Frame();
  ASSERT_EQ(width, kTextWidthPx);
  ASSERT_EQ(height, kTextHeightPx);
  EXPECT_EQ(window, Expected());
  // A few pixels by hand: the A's crossbar, the corner's ninth column, the shade's.
  const int y = 2 * kCellHeightPx;
  EXPECT_EQ(At(9 * kCellWidthPx + 1, y + 9), kWhite);
  EXPECT_EQ(At(9 * kCellWidthPx + 0, y + 9), kBlue);
  EXPECT_EQ(At(10 * kCellWidthPx + 8, 3 * kCellHeightPx + 7), kWhite);
  EXPECT_EQ(At(11 * kCellWidthPx + 8, 4 * kCellHeightPx + 0), kBlue);
  for (int colour = 0; colour < 16; ++colour) {
    EXPECT_EQ(At(colour * kCellWidthPx + 4, 9 * kCellHeightPx + 8),
              kVgaPalette[static_cast<size_t>(colour)]);
  }
}

TEST_F(WindowPlatformTest, TheWindowIsTitledAndResizable) {
  Open();
  EXPECT_STREQ(SDL_GetWindowTitle(platform->window()), "Korvalen");
  EXPECT_NE(SDL_GetWindowFlags(platform->window()) & SDL_WINDOW_RESIZABLE, 0u);
}

TEST_F(WindowPlatformTest, ThePictureFitsTwoWindowSizesWithItsShapeKept) {
  cells.fill({' ', 0x10});  // blue all over: the picture is what is not black
  Open(false);
  struct Case {
    int width, height;
  };
  for (const Case size : {Case{1600, 1080}, Case{1000, 1000}}) {
    Resize(size.width, size.height);
    ASSERT_EQ(width, size.width);
    ASSERT_EQ(height, size.height);
    const PictureFit fit = FitPicture(width, height, false);
    int left = width, right = -1, top = height, bottom = -1;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        if (At(x, y) == kBlack) continue;
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
    // 4:3, centred, on black.
    EXPECT_EQ(left, fit.x) << size.width;
    EXPECT_EQ(top, fit.y) << size.width;
    EXPECT_EQ(right - left + 1, fit.width) << size.width;
    EXPECT_EQ(bottom - top + 1, fit.height) << size.width;
    EXPECT_EQ((right - left + 1) * 3, (bottom - top + 1) * 4) << size.width;
    EXPECT_EQ(At(width / 2, height / 2), kBlue);
  }
}

TEST_F(WindowPlatformTest, AWholeFactorStaysSharp) {
  Put(3, 10, 'A', 0x1F);
  Put(4, 11, 0xC0, 0x1F);
  Open();
  Resize(2 * kTextWidthPx, 2 * kTextHeightPx);
  const std::vector<uint32_t> expected = Expected();
  // Every text mode pixel is a 2x2 square of the same colour: no smoothing in between.
  int wrong = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (At(x, y) !=
          expected[static_cast<size_t>(y / 2) * kTextWidthPx + static_cast<size_t>(x / 2)])
        ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(WindowPlatformTest, ABlinkingCellShowsBothPhasesAndOthersStay) {
  Put(2, 3, 0xDB, 0x8F);  // a blinking white block
  Put(2, 4, 0xDB, 0x0F);  // a steady one
  Open();
  const int blinking = 2 * kCellWidthPx + 4 + (kCellHeightPx + 8) * kTextWidthPx;
  const int steady = 3 * kCellWidthPx + 4 + (kCellHeightPx + 8) * kTextWidthPx;
  EXPECT_TRUE(Within([&] { return window[blinking] == kWhite && window[steady] == kWhite; }));
  EXPECT_TRUE(Within([&] { return window[blinking] == kBlack && window[steady] == kWhite; }));
  EXPECT_TRUE(Within([&] { return window[blinking] == kWhite; }));
}

TEST_F(WindowPlatformTest, ACellChangedInABlinkingLineShowsAtOnceAndAtEveryEdgeAfter) {
  for (int column = 3; column <= 8; ++column) Put(2, column, 0xDB, 0x8F);  // blinking white
  Open();
  const BlinkPhases shown{true, true};
  const BlinkPhases hidden{false, true};
  // Both phases drawn once, then the hidden one shown again from what the window kept of it.
  for (const BlinkPhases phases : {hidden, shown, hidden}) {
    ASSERT_TRUE(Within([&] { return window == Expected(phases); }));
  }
  // Past the next edge without a wait that would draw it: the line is shown by now, and the
  // window still hides it. A cell in the line turns steady red, another blinks in green.
  std::this_thread::sleep_for(340ms);
  Put(2, 5, 0xDB, 0x0C);
  Put(2, 6, 'G', 0x8A);
  platform->show(cells, cursor);
  Frame();
  EXPECT_EQ(window, Expected(shown));
  // At every edge after, both phases with the new cells, nothing of the old line.
  for (const BlinkPhases phases : {hidden, shown, hidden}) {
    EXPECT_TRUE(Within([&] { return window == Expected(phases); }));
  }
}

TEST_F(WindowPlatformTest, BothCursorShapesBlinkAtTheirPlace) {
  Put(5, 5, ' ', 0x07);
  cursor = {.row = 5, .column = 5, .visible = true, .firstScanLine = 6, .lastScanLine = 7};
  Open();
  const int x = 4 * kCellWidthPx + 3;
  const int top = 4 * kCellHeightPx;
  const uint32_t grey = kVgaPalette[7];
  // The underline: rows 13 and 14 of the cell, nothing above; and its phase without it.
  EXPECT_TRUE(Within([&] {
    return At(x, top + 13) == grey && At(x, top + 14) == grey && At(x, top + 12) == kBlack &&
           At(x, top + 15) == kBlack;
  }));
  EXPECT_TRUE(Within([&] { return At(x, top + 13) == kBlack; }));
  // The block: the whole cell.
  cursor.firstScanLine = 0;
  platform->show(cells, cursor);
  EXPECT_TRUE(Within([&] { return At(x, top) == grey && At(x, top + 15) == grey; }));
  // Hidden: nothing.
  cursor.visible = false;
  platform->show(cells, cursor);
  Frame();
  EXPECT_EQ(At(x, top + 13), kBlack);
  EXPECT_EQ(At(x, top), kBlack);
}

TEST_F(WindowPlatformTest, WhileWaitingItDrawsOnlyForTheBlink) {
  Put(1, 1, 'A', 0x07);
  Open();
  platform->show(cells, cursor);
  const int before = platform->framesPresented();
  // Nothing blinks: a wait of 300 ms draws nothing, and the same screen shown again neither.
  EXPECT_EQ(platform->readKey(platform->nowNs() + 300 * kMs), std::nullopt);
  platform->show(cells, cursor);
  EXPECT_EQ(platform->framesPresented(), before);
  // A blinking cell: one frame at each of its edges, 228.6 ms apart: four or five in a second.
  Put(1, 1, 'A', 0x87);
  platform->show(cells, cursor);
  const int shown = platform->framesPresented();
  platform->readKey(platform->nowNs() + 1000 * kMs);
  EXPECT_GE(platform->framesPresented() - shown, 4);
  EXPECT_LE(platform->framesPresented() - shown, 5);
}

TEST_F(WindowPlatformTest, InjectedKeyEventsArriveAsPcCodes) {
  Open();
  auto push = [](SDL_Keycode sym, Uint16 mod, const char* text) {
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = sym;
    event.key.keysym.mod = mod;
    SDL_PushEvent(&event);
    if (text != nullptr) {
      SDL_Event typed{};
      typed.type = SDL_TEXTINPUT;
      typed.text.text[0] = text[0];
      SDL_PushEvent(&typed);
    }
  };
  push(SDLK_F1, KMOD_NONE, nullptr);
  push(SDLK_n, KMOD_LALT, "n");
  push(SDLK_y, KMOD_NONE, "y");
  push(SDLK_ESCAPE, KMOD_NONE, nullptr);
  const int64_t deadline = platform->nowNs() + 100 * kMs;
  EXPECT_EQ(platform->readKey(deadline), key::kF1);
  EXPECT_EQ(platform->readKey(deadline), key::kAltN);
  EXPECT_EQ(platform->readKey(deadline), 'y');
  EXPECT_EQ(platform->readKey(deadline), key::kEsc);
  EXPECT_EQ(platform->readKey(platform->nowNs()), std::nullopt);
}

TEST_F(WindowPlatformTest, AKeyFromAnotherThreadEndsAWaitWithoutDeadline) {
  Open();
  std::thread typist([] {
    std::this_thread::sleep_for(100ms);
    SDL_Event event{};
    event.type = SDL_KEYDOWN;
    event.key.keysym.sym = SDLK_F5;
    SDL_PushEvent(&event);
  });
  EXPECT_EQ(platform->readKey(kForever), key::kF5);
  typist.join();
}

TEST_F(WindowPlatformTest, ClosingTheWindowIsAHangUp) {
  for (const Uint32 type : {Uint32{SDL_WINDOWEVENT}, Uint32{SDL_QUIT}}) {
    Open();
    SDL_Event event{};
    event.type = type;
    event.window.event = SDL_WINDOWEVENT_CLOSE;
    event.window.windowID = SDL_GetWindowID(platform->window());
    SDL_PushEvent(&event);
    try {
      platform->readKey(kForever);
      ADD_FAILURE() << "the wait went on after the window closed";
    } catch (const SignalExit& exit) {
      EXPECT_EQ(exit.signal, SIGHUP);
    }
    platform.reset();
  }
}

TEST_F(WindowPlatformTest, ASignalEndsAWaitWithoutDeadline) {
  Open();
  std::thread sender([] {
    std::this_thread::sleep_for(100ms);
    kill(getpid(), SIGTERM);
  });
  try {
    platform->readKey(kForever);
    ADD_FAILURE() << "the wait went on after SIGTERM";
  } catch (const SignalExit& exit) {
    EXPECT_EQ(exit.signal, SIGTERM);
  }
  sender.join();
}

TEST(SignalWakeEventTest, ASignalBecomesAnEventOfItsOwn) {
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
  ClearPendingExitSignal();
  InstallExitSignalHandlers();
  SignalWakeEvent wake(NativeHost());
  ASSERT_TRUE(wake.running());
  kill(getpid(), SIGINT);
  // The wait needs no deadline of its own: the signal's event ends it.
  SDL_Event event{};
  bool woken = false;
  for (int i = 0; i < 50 && !woken; ++i) {
    if (SDL_WaitEventTimeout(&event, 100) == 1) woken = event.type == wake.type();
  }
  EXPECT_TRUE(woken);
  EXPECT_EQ(PendingExitSignal(), SIGINT);
  ClearPendingExitSignal();
  RemoveExitSignalHandlers();
  SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

TEST_F(WindowPlatformTest, AltEnterSwitchesFullScreenOnAndOff) {
  Open();
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.keysym.sym = SDLK_RETURN;
  event.key.keysym.mod = KMOD_LALT;
  SDL_PushEvent(&event);
  EXPECT_EQ(platform->readKey(platform->nowNs() + 50 * kMs), std::nullopt);
  EXPECT_TRUE(platform->fullScreen());
  event.key.keysym = {};
  event.key.keysym.sym = SDLK_F11;
  SDL_PushEvent(&event);
  EXPECT_EQ(platform->readKey(platform->nowNs() + 50 * kMs), std::nullopt);
  EXPECT_FALSE(platform->fullScreen());
}

}  // namespace
}  // namespace korvalen::console
