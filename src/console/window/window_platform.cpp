// SPDX-License-Identifier: GPL-3.0-or-later
// The window platform: SDL2 video for the picture and the keys; the clock, the signals, other
// programs and the speaker come from console/host/. The only file that opens SDL's video.
#include "console/window/window_platform.h"

#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "console/host/child_program.h"
#include "console/host/exit_signals.h"
#include "console/host/monotonic_clock.h"
#include "console/host/restore_actions.h"
#include "console/host/signal_wake.h"
#include "console/program_end.h"
#include "console/window/picture_fit.h"

namespace korvalen::console {

namespace {

// Letting the audio go waits for its threads to end (a few milliseconds), so only a wait with at
// least this much room does it, and a pause never ends late for it (as in the terminal).
constexpr int64_t kLetGoRoomNs = 20'000'000;
// Where no connection to the display can be polled beside the signals' pipe and the pipe's watcher
// is not running, a wait looks at the signals at least this often.
constexpr int64_t kLongestBlindWaitNs = 500'000'000;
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

// A speaker that cannot be closed (its display gone, see Restore) stays here to the end of the
// process, which takes it with it.
AudioSpeaker* gKeptToTheEnd = nullptr;

int64_t CeilMs(int64_t ns) {
  return (ns + 999'999) / 1'000'000;
}

}  // namespace

WindowPlatform::WindowPlatform(const WindowOptions& options)
    : options_(options), pixels_(static_cast<size_t>(kTextWidthPx) * kTextHeightPx, 0) {
  // The game reads its signals itself; SDL's handlers would turn them into events. Set before any
  // part of SDL starts: the speaker starts its audio only with the first sound. A waiting game
  // keeps no screen awake.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (options.sound) audio_ = std::make_unique<AudioSpeaker>();
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // The window's picture is drawn here and handed to the window's own surface (shared memory
  // with the X server): the picture is small and drawn only where it changes, so the window is
  // there in a fraction of the time a GPU context takes to set up, no driver threads wake with
  // it, and a blinking line sends a band of rows, not a frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    throw Notice(std::string("Korvalen cannot open its window: ") + SDL_GetError());
  }
  open_ = true;
  // SDL falls back on drivers that show nothing to anyone; those only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (asked == nullptr || std::strstr(asked, driver) == nullptr)) {
    Restore();
    throw Notice(
        "Korvalen finds no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY "
        "names one).");
  }
  const Size size = FirstSize(options.squarePixels);
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             size.width, size.height,
                             SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN);
  if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
    const std::string why = SDL_GetError();
    Restore();
    throw Notice("Korvalen cannot open its window: " + why);
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  SDL_StartTextInput();
  // On X11 the wait sleeps on the display's connection and the signals' pipe itself, and sees the
  // display go. Elsewhere SDL waits, and a thread turns the signals into events.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    displayFd_ = ConnectionNumber(info.info.x11.display);
  }
  if (displayFd_ < 0) wake_ = std::make_unique<SignalWakeEvent>();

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

void WindowPlatform::Restore() {
  wake_.reset();
  if (open_) {
    open_ = false;
    RemoveExitSignalHandlers();
    if (displayGone_) {
      // With its display gone, SDL would wait forever for the display's answer to closing the
      // window: the process ends now anyway, and takes the window and the device with it.
      window_ = nullptr;
      gKeptToTheEnd = audio_.release();
      CancelRestoreAtExit(this);
      return;
    }
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The speaker ends only SDL's audio; what is left of SDL ends with the window.
  audio_.reset();
  if (!displayGone_) SDL_Quit();
  CancelRestoreAtExit(this);
}

void WindowPlatform::show(const ScreenImage& cells, const CursorState& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  blinkingText_ = HasBlinkingText(cells_);
  Repaint(false);
}

void WindowPlatform::Repaint(bool everything) {
  const BlinkPhases phases = PhasesAt(PictureNs());
  const bool textPhase = phases.textShown != drawnPhases_.textShown;
  // A hidden cursor has no phase to show.
  const bool cursorMoved = !(cursor_ == drawnCursor_) ||
                           (cursor_.visible && phases.cursorShown != drawnPhases_.cursorShown);
  everything = everything || !drawn_;
  // Only the blink changed: the same cells, the same cursor.
  const bool blinkOnly = !everything && cursor_ == drawnCursor_ && cells_ == drawnCells_;
  int firstRow = kRows;
  int lastRow = -1;
  int firstColumn = kColumns;
  int lastColumn = -1;
  auto draw = [&](int index) {
    RenderCell(cells_, index, cursor_, phases, pixels_);
    firstRow = std::min(firstRow, index / kColumns);
    lastRow = std::max(lastRow, index / kColumns);
    firstColumn = std::min(firstColumn, index % kColumns);
    lastColumn = std::max(lastColumn, index % kColumns);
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
  if (everything || frame_.empty()) {
    Present();
    return;
  }
  // Only the window pixels that the changed cells reach.
  const PixelRect changed{firstColumn * kCellWidthPx, firstRow * kCellHeightPx,
                          (lastColumn - firstColumn + 1) * kCellWidthPx,
                          (lastRow - firstRow + 1) * kCellHeightPx};
  ++framesPresented_;
  Show(blinkOnly ? DrawBlink(changed, phases) : scaler_.DrawRect(pixels_, changed, frame_));
}

PixelRect WindowPlatform::DrawBlink(PixelRect changed, BlinkPhases phases) {
  // The copies hold for the cells and cursor they were made with (and the window's size, see
  // Present); any other screen makes them all stale.
  if (!(copiedCells_ == cells_) || !(copiedCursor_ == cursor_)) {
    blinkCopies_.clear();
    copiedCells_ = cells_;
    copiedCursor_ = cursor_;
  }
  const PixelRect rect = scaler_.Reach(changed);
  const size_t stride = static_cast<size_t>(scaler_.width());
  auto row = [&](int y) {
    return frame_.begin() +
           static_cast<ptrdiff_t>(static_cast<size_t>(y) * stride + static_cast<size_t>(rect.x));
  };
  for (const BlinkCopy& copy : blinkCopies_) {
    if (!(copy.phases == phases) || !(copy.rect == rect)) continue;
    auto from = copy.pixels.begin();
    for (int y = rect.y; y < rect.y + rect.height; ++y, from += rect.width)
      std::copy(from, from + rect.width, row(y));
    return rect;
  }
  scaler_.DrawRect(pixels_, changed, frame_);
  BlinkCopy copy{phases, rect, {}};
  copy.pixels.reserve(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
  for (int y = rect.y; y < rect.y + rect.height; ++y)
    copy.pixels.insert(copy.pixels.end(), row(y), row(y) + rect.width);
  blinkCopies_.push_back(std::move(copy));
  return rect;
}

void WindowPlatform::Present() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  if (scaler_.width() != surface->w || scaler_.height() != surface->h || frame_.empty()) {
    scaler_.Resize(surface->w, surface->h, options_.squarePixels);
    frame_.assign(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h), 0);
    blinkCopies_.clear();  // made for the old size
  }
  scaler_.DrawAll(pixels_, frame_);
  ++framesPresented_;
  Show({0, 0, scaler_.width(), scaler_.height()});
}

void WindowPlatform::Show(PixelRect rect) {
  if (rect.empty()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w != scaler_.width() || surface->h != scaler_.height()) {
    // The window changed its size since: drawn whole at the new one.
    if (surface != nullptr) Present();
    return;
  }
  SDL_Rect to{rect.x, rect.y, rect.width, rect.height};
  const Uint32 format = surface->format->format;
  if ((format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
      !SDL_MUSTLOCK(surface)) {
    // The picture's pixels are 0xAARRGGBB, as the surface's (X11's usual 0x00RRGGBB takes them as
    // they are): copied row by row.
    const size_t stride = static_cast<size_t>(scaler_.width());
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const uint32_t* from = &frame_[static_cast<size_t>(y) * stride + static_cast<size_t>(rect.x)];
      auto* into = static_cast<uint8_t*>(surface->pixels) +
                   static_cast<ptrdiff_t>(y) * surface->pitch +
                   static_cast<ptrdiff_t>(rect.x) * static_cast<ptrdiff_t>(sizeof(uint32_t));
      std::memcpy(into, from, static_cast<size_t>(rect.width) * sizeof(uint32_t));
    }
  } else {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        frame_.data(), scaler_.width(), scaler_.height(), 32,
        scaler_.width() * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr) return;
    SDL_Rect from = to;
    SDL_BlitSurface(picture, &from, surface, &to);
    SDL_FreeSurface(picture);
  }
  SDL_UpdateWindowSurfaceRects(window_, &to, 1);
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
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Present();
          break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_RESTORED:
          // What the window shows is there already: only handed over again.
          if (SDL_GetWindowSurface(window_) != nullptr)
            Show({0, 0, scaler_.width(), scaler_.height()});
          break;
        default:
          break;
      }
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
  bool polled = false;
  for (;;) {
    ThrowIfExitSignalled();
    if (!pending_.empty()) {
      const KeyCode key = pending_.front();
      pending_.pop_front();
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
    const int64_t edge = NextBlinkEdgeNs(now - startNs_, blinkingText_, cursor_.visible);
    if (edge != kNoEdge) wakeNs = std::min(wakeNs, startNs_ + edge);
    if (displayFd_ < 0 && !(wake_ && wake_->running()))
      wakeNs = std::min(wakeNs, now + kLongestBlindWaitNs);
    // The audio is let go a while after the last sound, wherever the game waits (the speaker
    // says when); the wait wakes for that moment.
    if (audio_) {
      if (wakeNs - now >= kLetGoRoomNs) audio_->LetGoIfIdle(now);
      if (const auto at = audio_->LetGoAtNs(); at && *at > now) wakeNs = std::min(wakeNs, *at);
    }
    const int timeoutMs =
        wakeNs == kForever
            ? -1
            : static_cast<int>(std::clamp<int64_t>(CeilMs(wakeNs - now), 0, INT_MAX / 2));
    SDL_Event event;
    if (WaitForEvent(event, timeoutMs)) {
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

bool WindowPlatform::WaitForEvent(SDL_Event& event, int timeoutMs) {
  if (displayFd_ < 0) return SDL_WaitEventTimeout(&event, timeoutMs) == 1;
  // Whatever the display already sent is taken first: the connection may hold nothing more. One
  // look at the connection each (SDL_PollEvent would look again).
  auto take = [&] {
    SDL_PumpEvents();
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1;
  };
  if (take()) return true;
  const int signals = SignalWakeFd();
  pollfd fds[2] = {{displayFd_, POLLIN, 0}, {signals, POLLIN, 0}};
  if (poll(fds, signals >= 0 ? 2 : 1, timeoutMs) < 0) return false;  // a signal: looked at next
  // The display has gone (its server ended, the connection broke): as good as a hang-up.
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    displayGone_ = true;
    throw SignalExit{SIGHUP};
  }
  if (fds[1].revents & POLLIN) DrainSignalWake();  // the flags are looked at next
  // Nothing came from the display (a blink's edge, a deadline, a signal): nothing to take.
  if ((fds[0].revents & POLLIN) == 0) return false;
  return take();
}

void WindowPlatform::speaker(uint32_t freqHz, int64_t atNs) {
  if (audio_) audio_->Set(freqHz, clock_.MonotonicNsAt(atNs, MonotonicNs()));
}

bool WindowPlatform::runProgram(const std::string& name) {
  // The other program opens a window of its own, with pixels of the same shape.
  const auto program =
      ChildProgram::Find(name, {options_.squarePixels ? "--window=square" : "--window"});
  if (!program) return false;
  // The audio rests while the other program runs (it may run for long).
  if (audio_) audio_->LetGo();
  SDL_HideWindow(window_);
  const bool started = program->RunAndWait();
  // Keys meant for the other program's window, or pressed meanwhile, are not the game's.
  SDL_ShowWindow(window_);
  SDL_RaiseWindow(window_);
  SDL_PumpEvents();
  SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
  Repaint(true);
  return started;
}

std::vector<uint32_t> WindowPlatform::ReadWindow(int& width, int& height) {
  std::vector<uint32_t> out;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  width = height = 0;
  if (surface == nullptr) return out;
  width = surface->w;
  height = surface->h;
  out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  if (SDL_ConvertPixels(width, height, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_ARGB8888, out.data(),
                        width * static_cast<int>(sizeof(uint32_t))) != 0) {
    out.clear();
  }
  // A surface without alpha reads as transparent: the window is opaque.
  for (uint32_t& p : out) p |= 0xFF000000;
  return out;
}

std::unique_ptr<Platform> MakeWindowPlatform(const WindowOptions& options) {
  return std::make_unique<WindowPlatform>(options);
}

}  // namespace korvalen::console
