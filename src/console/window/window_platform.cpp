// SPDX-License-Identifier: GPL-3.0-or-later
// The window platform: SDL2 video for the picture and the keys; the clock, the signals, other
// programs and the speaker come from console/host/. The only file that opens SDL's video.
#include "console/window/window_platform.h"

#include <signal.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include "console/host/child_program.h"
#include "console/host/exit_signals.h"
#include "console/host/monotonic_clock.h"
#include "console/host/restore_actions.h"
#include "console/program_end.h"
#include "console/window/picture_fit.h"

namespace korvalen::console {

namespace {

// A wait for a key that has lasted this long lets the sound device go, as in the terminal: an open
// device wakes the process every few milliseconds, even in silence.
constexpr int64_t kSuspendAudioAfterNs = 1'000'000'000;
// Until the last sound has faded out, look again this often.
constexpr int64_t kSuspendRetryNs = 20'000'000;
// The smallest window: a quarter of the text mode's pixels, still readable.
constexpr int kMinimumWidth = kTextWidthPx / 2;
constexpr int kMinimumHeight = kTextHeightPx / 2;

struct Size {
  int width;
  int height;
};

// The window's first size: the largest of a few sizes that keep the picture's shape and fit the
// desktop with room for a title bar, the smallest of them when none does.
Size FirstSize(bool squarePixels) {
  constexpr Size kFourThree[] = {{1440, 1080}, {960, 720}, {720, 540}};
  constexpr Size kSquare[] = {{1440, 800}, {720, 400}};
  const auto* first = squarePixels ? std::begin(kSquare) : std::begin(kFourThree);
  const auto* last = squarePixels ? std::end(kSquare) : std::end(kFourThree);
  SDL_Rect usable{};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return *(last - 1);
  for (const auto* s = first; s != last; ++s) {
    if (s->width <= usable.w && s->height + 48 <= usable.h) return *s;
  }
  return *(last - 1);
}

int64_t CeilMs(int64_t ns) {
  return (ns + 999'999) / 1'000'000;
}

}  // namespace

WindowPlatform::WindowPlatform(const WindowOptions& options)
    : options_(options), pixels_(static_cast<size_t>(kTextWidthPx) * kTextHeightPx, 0) {
  // Sound first, as in the terminal; a speaker that does not open ends SDL as a whole, so the
  // video must come after it.
  if (options.sound) audio_ = AudioSpeaker::Open();
  // The game reads its signals itself; SDL's handlers would turn them into events. A waiting game
  // keeps no screen awake.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw Notice(std::string("Korvalen cannot open its window: ") + SDL_GetError());
  }
  open_ = true;
  const Size size = FirstSize(options.squarePixels);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ == nullptr || !MakeTextures()) {
    const std::string why = SDL_GetError();
    Restore();
    throw Notice("Korvalen cannot open its window: " + why);
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  SDL_StartTextInput();
  wake_ = std::make_unique<SignalWakeEvent>();

  ClearPendingExitSignal();
  InstallExitSignalHandlers();
  RestoreAtExit([](void* self) { static_cast<WindowPlatform*>(self)->Restore(); }, this);
  clock_.Start(MonotonicNs(), TestClockSpeed(std::getenv(kTestClockSpeedVariable)));
  startNs_ = MonotonicNs();
  // Black until the game shows its first screen.
  Repaint(true);
  SDL_ShowWindow(window_);
  Present();
}

bool WindowPlatform::MakeTextures() {
  text_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                            kTextWidthPx, kTextHeightPx);
  sharp_ = nullptr;
  sharpFactor_ = 0;
  return text_ != nullptr;
}

void WindowPlatform::Restore() {
  wake_.reset();
  if (open_) {
    open_ = false;
    RemoveExitSignalHandlers();
    if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
    if (text_ != nullptr) SDL_DestroyTexture(text_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    sharp_ = text_ = nullptr;
    renderer_ = nullptr;
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // Last: the speaker ends SDL as a whole.
  audio_.reset();
  CancelRestoreAtExit(this);
}

void WindowPlatform::show(const ScreenImage& cells, const CursorState& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  Repaint(false);
}

void WindowPlatform::Repaint(bool everything) {
  const BlinkPhases phases = PhasesAt(PictureNs());
  const bool textPhase = phases.textShown != drawnPhases_.textShown;
  const bool cursorMoved =
      !(cursor_ == drawnCursor_) || phases.cursorShown != drawnPhases_.cursorShown;
  everything = everything || !drawn_;
  int firstRow = kRows;
  int lastRow = -1;
  auto draw = [&](int index) {
    RenderCell(cells_, index, cursor_, phases, pixels_);
    firstRow = std::min(firstRow, index / kColumns);
    lastRow = std::max(lastRow, index / kColumns);
  };
  for (int index = 0; index < kCellCount; ++index) {
    const ScreenCell& cell = cells_[static_cast<size_t>(index)];
    if (everything || !(cell == drawnCells_[static_cast<size_t>(index)]) ||
        (textPhase && (cell.attribute & kBlinkBit) != 0)) {
      draw(index);
    }
  }
  // The cursor's old place and its new one.
  if (cursorMoved && !everything) {
    for (const CursorState& c : {drawnCursor_, cursor_}) {
      if (c.row >= 1 && c.row <= kRows && c.column >= 1 && c.column <= kColumns)
        draw(CellIndex(c.row, c.column));
    }
  }
  drawnCells_ = cells_;
  drawnCursor_ = cursor_;
  drawnPhases_ = phases;
  drawn_ = true;
  if (lastRow < 0) return;
  // Only the rows that changed go up to the texture.
  const SDL_Rect rows{0, firstRow * kCellHeightPx, kTextWidthPx,
                      (lastRow - firstRow + 1) * kCellHeightPx};
  SDL_UpdateTexture(text_, &rows,
                    &pixels_[static_cast<size_t>(rows.y) * static_cast<size_t>(kTextWidthPx)],
                    kTextWidthPx * static_cast<int>(sizeof(uint32_t)));
  Present();
}

void WindowPlatform::Present() {
  int width = 0;
  int height = 0;
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  const PictureFit fit = FitPicture(width, height, options_.squarePixels);
  const SDL_Rect place{fit.x, fit.y, fit.width, fit.height};
  SDL_Texture* source = text_;
  // The whole factor first, sharp; then the smooth step to the picture's place. Where the renderer
  // has no target textures, the smooth step alone.
  if (fit.wholeFactor > 1 && SDL_RenderTargetSupported(renderer_)) {
    if (sharpFactor_ != fit.wholeFactor) {
      if (sharp_ != nullptr) SDL_DestroyTexture(sharp_);
      sharp_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 kTextWidthPx * fit.wholeFactor, kTextHeightPx * fit.wholeFactor);
      sharpFactor_ = sharp_ != nullptr ? fit.wholeFactor : 0;
    }
    if (sharp_ != nullptr && SDL_SetRenderTarget(renderer_, sharp_) == 0) {
      SDL_SetTextureScaleMode(text_, SDL_ScaleModeNearest);
      SDL_RenderCopy(renderer_, text_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      source = sharp_;
    }
  }
  // A picture at exactly the size it was drawn needs no smoothing.
  const bool exact =
      fit.width == kTextWidthPx * fit.wholeFactor && fit.height == kTextHeightPx * fit.wholeFactor;
  SDL_SetTextureScaleMode(source, exact ? SDL_ScaleModeNearest : SDL_ScaleModeLinear);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, source, nullptr, &place);
  SDL_RenderPresent(renderer_);
  ++framesPresented_;
}

void WindowPlatform::ToggleFullScreen() {
  fullScreen_ = !fullScreen_;
  SDL_SetWindowFullscreen(window_, fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  Present();
}

void WindowPlatform::Handle(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      // The window was closed: as good as a hang-up.
      throw SignalExit{SIGHUP};
    case SDL_WINDOWEVENT:
      switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
          throw SignalExit{SIGHUP};
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          Present();
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_DEVICE_RESET:
      // The textures are gone with the device: everything is made and drawn again.
      MakeTextures();
      drawn_ = false;
      Repaint(true);
      break;
    case SDL_RENDER_TARGETS_RESET:
      Present();
      break;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
      std::vector<KeyCode> keys;
      if (keyboard_.Feed(event, keys) == WindowKeyboard::Action::kToggleFullScreen) {
        ToggleFullScreen();
      }
      pending_.insert(pending_.end(), keys.begin(), keys.end());
      break;
    }
    default:
      break;  // the signals' own event only wakes the wait
  }
}

std::optional<KeyCode> WindowPlatform::readKey(int64_t deadlineNs) {
  const int64_t waitStartNs = MonotonicNs();
  bool polled = false;
  for (;;) {
    ThrowIfExitSignalled();
    if (!pending_.empty()) {
      const KeyCode key = pending_.front();
      pending_.pop_front();
      // What follows a long wait is the game answering the key, often with a sound.
      if (audio_ && audio_->Suspended()) audio_->Resume();
      return key;
    }
    const int64_t now = MonotonicNs();
    int64_t wakeNs = kForever;
    if (clock_.GameNs(now) >= deadlineNs) {
      if (polled) return std::nullopt;
      polled = true;
      wakeNs = now;
    } else if (deadlineNs != kForever) {
      wakeNs = clock_.MonotonicNsAt(deadlineNs, now);
    }
    // The blink's next edge, when anything on the screen blinks.
    const int64_t edge = NextBlinkEdgeNs(now - startNs_, HasBlinkingText(cells_), cursor_.visible);
    if (edge != kNoEdge) wakeNs = std::min(wakeNs, startNs_ + edge);
    if (!wake_->running())
      wakeNs = std::min<int64_t>(wakeNs, now + int64_t{kLongestWaitMs} * 1'000'000);
    if (deadlineNs == kForever && audio_ && !audio_->Suspended() &&
        now - waitStartNs >= kSuspendAudioAfterNs && !audio_->Suspend()) {
      wakeNs = std::min(wakeNs, now + kSuspendRetryNs);
    }
    const int timeoutMs =
        wakeNs == kForever
            ? -1
            : static_cast<int>(std::clamp<int64_t>(CeilMs(wakeNs - now), 0, INT_MAX / 2));
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, timeoutMs) == 1) {
      Handle(event);
      while (SDL_PollEvent(&event) == 1) Handle(event);
      std::vector<KeyCode> keys;
      keyboard_.EndOfEvents(keys);
      pending_.insert(pending_.end(), keys.begin(), keys.end());
    }
    // A blink's edge: only the blinking cells and the cursor are drawn again.
    if (!(PhasesAt(PictureNs()) == drawnPhases_)) Repaint(false);
  }
}

void WindowPlatform::speaker(uint32_t freqHz, int64_t atNs) {
  if (audio_) audio_->Set(freqHz, clock_.MonotonicNsAt(atNs, MonotonicNs()));
}

bool WindowPlatform::runProgram(const std::string& name) {
  // The other program opens a window of its own, with pixels of the same shape.
  const auto program =
      ChildProgram::Find(name, {options_.squarePixels ? "--window=square" : "--window"});
  if (!program) return false;
  if (audio_) audio_->Suspend();
  SDL_HideWindow(window_);
  const bool started = program->RunAndWait();
  // Keys meant for the other program's window, or pressed meanwhile, are not the game's.
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  Repaint(true);
  if (audio_) audio_->Resume();
  return started;
}

std::vector<uint32_t> WindowPlatform::ReadWindow(int& width, int& height) {
  SDL_GetRendererOutputSize(renderer_, &width, &height);
  std::vector<uint32_t> out(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, out.data(),
                           width * static_cast<int>(sizeof(uint32_t))) != 0) {
    out.clear();
  }
  return out;
}

std::unique_ptr<Platform> MakeWindowPlatform(const WindowOptions& options) {
  return std::make_unique<WindowPlatform>(options);
}

}  // namespace korvalen::console
