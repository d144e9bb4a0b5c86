// SPDX-License-Identifier: GPL-3.0-or-later
// The window platform: SDL2 video for the picture and the keys; the clock comes from
// platforms/clock/, the signals and other programs from the program's host (console/
// platform_host.h), the speaker from the program. The only file that opens SDL's video.
#include <SDL_syswm.h>
#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "console/program_end.h"
#include "platforms/clock/monotonic_clock.h"
#include "platforms/clock/wait_planner.h"
#include "platforms/vga/picture_fit.h"
#include "platforms/window/window_platform_impl.h"
#include "platforms/window/x_put.h"

namespace korvalen::console {

namespace {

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
Speaker* gKeptToTheEnd = nullptr;
// Likewise the drawing context of the window's direct updates.
void* gDrawingKeptToTheEnd = nullptr;

}  // namespace

WindowPlatform::~WindowPlatform() {
  Restore();
}

WindowPlatform::WindowPlatform(const WindowOptions& options, std::unique_ptr<Speaker> speaker)
    : options_(options),
      host_(options.host != nullptr
                ? *options.host
                : throw std::logic_error("the window needs its program's host")),
      audio_(std::move(speaker)),
      pixels_(static_cast<size_t>(kTextWidthPx) * kTextHeightPx, 0) {
  // The game reads its signals itself; SDL's handlers would turn them into events. Set before any
  // part of SDL starts: the speaker starts its audio only with the first sound. A waiting game
  // keeps no screen awake.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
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
    xPut_ = XPut::Open(info.info.x11.display, info.info.x11.window);
  }
  if (displayFd_ < 0) wake_ = std::make_unique<SignalWakeEvent>(host_);

  host_.ClearPendingExitSignal();
  host_.InstallExitSignalHandlers();
  host_.RestoreAtExit([](void* self) { static_cast<WindowPlatform*>(self)->Restore(); }, this);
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
    host_.RemoveExitSignalHandlers();
    if (displayGone_) {
      // With its display gone, SDL would wait forever for the display's answer to closing the
      // window: the process ends now anyway, and takes the window and the device with it.
      window_ = nullptr;
      gKeptToTheEnd = audio_.release();
      gDrawingKeptToTheEnd = xPut_.release();  // no display is left to free its context with
      host_.CancelRestoreAtExit(this);
      return;
    }
    if (xPut_) xPut_->Close();
    xPut_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
  // The speaker ends only SDL's audio; what is left of SDL ends with the window.
  audio_.reset();
  if (!displayGone_) SDL_Quit();
  host_.CancelRestoreAtExit(this);
}

void WindowPlatform::show(const ScreenImage& cells, const CursorState& cursor) {
  cells_ = cells;
  cursor_ = cursor;
  blinkingText_ = HasBlinkingText(cells_);
  Repaint(false);
}

void WindowPlatform::Repaint(bool everything) {
  const BlinkPhases phases = PhasesAt(PictureNs());
  everything = everything || !drawn_;
  // Only the blinking text changed (the same cells, the same cursor, and that one hidden): the
  // phase comes from its copy when the window has shown it before.
  const bool blinkOnly = !everything && cursor_ == drawnCursor_ && cells_ == drawnCells_;
  const bool fromCopies = blinkOnly && !cursor_.visible;
  if (fromCopies && phases.textShown == shownPhases_.textShown) {
    shownPhases_ = phases;
    return;
  }
  if (fromCopies && ShowBlinkCopy(phases.textShown)) {
    shownPhases_ = phases;
    ++framesPresented_;
    return;
  }
  if (!everything && shownPhases_.textShown != drawnPhases_.textShown) {
    // The window shows the blinking text's other phase (from a copy): the text picture is made
    // what the window shows first, so that what changes from there is drawn.
    const BlinkPhases shown{shownPhases_.textShown, drawnPhases_.cursorShown};
    for (int index = 0; index < kCellCount; ++index) {
      if ((drawnCells_[static_cast<size_t>(index)].attribute & kBlinkBit) != 0)
        RenderCell(drawnCells_, index, drawnCursor_, shown, pixels_);
    }
    drawnPhases_ = shown;
  }
  const bool textPhase = phases.textShown != drawnPhases_.textShown;
  // A hidden cursor has no phase to show.
  const bool cursorMoved = !(cursor_ == drawnCursor_) ||
                           (cursor_.visible && phases.cursorShown != drawnPhases_.cursorShown);
  // The text pixels that changed, left, top, right and bottom (included).
  int left = kTextWidthPx;
  int top = kTextHeightPx;
  int right = -1;
  int bottom = -1;
  std::array<uint32_t, static_cast<size_t>(kCellWidthPx) * kCellHeightPx> was{};
  auto draw = [&](int index) {
    const int x0 = index % kColumns * kCellWidthPx;
    const int y0 = index / kColumns * kCellHeightPx;
    auto at = [&](int x, int y) -> uint32_t& {
      return pixels_[static_cast<size_t>(y0 + y) * kTextWidthPx + static_cast<size_t>(x0 + x)];
    };
    if (everything) {
      RenderCell(cells_, index, cursor_, phases, pixels_);
      return;
    }
    for (int y = 0; y < kCellHeightPx; ++y)
      for (int x = 0; x < kCellWidthPx; ++x)
        was[static_cast<size_t>(y) * kCellWidthPx + static_cast<size_t>(x)] = at(x, y);
    RenderCell(cells_, index, cursor_, phases, pixels_);
    for (int y = 0; y < kCellHeightPx; ++y) {
      for (int x = 0; x < kCellWidthPx; ++x) {
        if (at(x, y) == was[static_cast<size_t>(y) * kCellWidthPx + static_cast<size_t>(x)])
          continue;
        left = std::min(left, x0 + x);
        right = std::max(right, x0 + x);
        top = std::min(top, y0 + y);
        bottom = std::max(bottom, y0 + y);
      }
    }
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
  shownPhases_ = phases;
  drawn_ = true;
  if (everything || frame_.empty()) {
    Present();
    return;
  }
  if (right < 0) return;  // drawn as it was
  // Only the window pixels that the changed text pixels reach.
  const PixelRect changed{left, top, right - left + 1, bottom - top + 1};
  ++framesPresented_;
  if (fromCopies) {
    KeepBlinkCopy(changed, phases.textShown);
  } else {
    Show(scaler_.DrawRect(pixels_, changed, frame_), blinkOnly);
  }
}

bool WindowPlatform::ShowBlinkCopy(bool textShown) {
  // The copies hold for the cells and cursor they were made with (and the window's size, see
  // Present); any other screen makes them all stale.
  if (!(copiedCells_ == cells_) || !(copiedCursor_ == cursor_)) {
    blinkCopies_.clear();
    copiedCells_ = cells_;
    copiedCursor_ = cursor_;
  }
  for (const BlinkCopy& copy : blinkCopies_) {
    if (copy.textShown != textShown) continue;
    Show(copy.rect, copy.pixels.data(), static_cast<size_t>(copy.rect.width), true);
    return true;
  }
  return false;
}

void WindowPlatform::KeepBlinkCopy(PixelRect changed, bool textShown) {
  // Drawn from the other phase, the pixels that changed are all those the blink changes.
  const PixelRect rect = scaler_.DrawRect(pixels_, changed, frame_);
  if (rect.empty()) return;
  BlinkCopy copy{textShown, rect, {}};
  copy.pixels.reserve(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height));
  const size_t stride = static_cast<size_t>(scaler_.width());
  for (int y = rect.y; y < rect.y + rect.height; ++y) {
    const auto from = frame_.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(y) * stride +
                                                              static_cast<size_t>(rect.x));
    copy.pixels.insert(copy.pixels.end(), from, from + rect.width);
  }
  blinkCopies_.push_back(std::move(copy));
  const BlinkCopy& kept = blinkCopies_.back();
  Show(kept.rect, kept.pixels.data(), static_cast<size_t>(rect.width), true);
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
  shownPhases_ = drawnPhases_;
  ++framesPresented_;
  Show({0, 0, scaler_.width(), scaler_.height()});
}

void WindowPlatform::Show(PixelRect rect, bool small) {
  if (rect.empty()) return;
  const size_t stride = static_cast<size_t>(scaler_.width());
  Show(rect, &frame_[static_cast<size_t>(rect.y) * stride + static_cast<size_t>(rect.x)], stride,
       small);
}

void WindowPlatform::Show(PixelRect rect, const uint32_t* first, size_t stride, bool small) {
  if (rect.empty()) return;
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w != scaler_.width() || surface->h != scaler_.height()) {
    // The window changed its size since: drawn whole at the new one.
    if (surface != nullptr) Present();
    return;
  }
  SDL_Rect to{rect.x, rect.y, rect.width, rect.height};
  const Uint32 format = surface->format->format;
  const bool plain = (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888) &&
                     !SDL_MUSTLOCK(surface);
  if (plain) {
    // The picture's pixels are 0xAARRGGBB, as the surface's (X11's usual 0x00RRGGBB takes them as
    // they are): copied row by row.
    for (int y = 0; y < rect.height; ++y) {
      auto* into = static_cast<uint8_t*>(surface->pixels) +
                   static_cast<ptrdiff_t>(rect.y + y) * surface->pitch +
                   static_cast<ptrdiff_t>(rect.x) * static_cast<ptrdiff_t>(sizeof(uint32_t));
      std::memcpy(into, first + static_cast<size_t>(y) * stride,
                  static_cast<size_t>(rect.width) * sizeof(uint32_t));
    }
  } else {
    SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint32_t*>(first), rect.width, rect.height, 32,
        static_cast<int>(stride * sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888);
    if (picture == nullptr) return;
    SDL_BlitSurface(picture, nullptr, surface, &to);
    SDL_FreeSurface(picture);
  }
  // The surface holds the picture all the same, for SDL's own updates of the whole window.
  if (small && plain && xPut_ && xPut_->Send(first, stride, rect)) return;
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
          // What the window shows is there already (in its surface): only handed over again.
          if (SDL_Surface* surface = SDL_GetWindowSurface(window_); surface != nullptr) {
            if (surface->w != scaler_.width() || surface->h != scaler_.height()) {
              Present();
            } else {
              SDL_UpdateWindowSurface(window_);
            }
          }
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
  WaitPlanner wait(clock_, deadlineNs);
  for (;;) {
    if (const int sig = host_.PendingExitSignal(); sig != 0) throw SignalExit{sig};
    if (!pending_.empty()) {
      const KeyCode key = pending_.front();
      pending_.pop_front();
      return key;
    }
    if (!wait.Begin(MonotonicNs())) return std::nullopt;
    // The blinks' next edges, when anything on the screen blinks; they count from the window's
    // start.
    if (blinkingText_) wait.WakeForBlink(startNs_, kTextBlinkHalfNs);
    if (cursor_.visible) wait.WakeForBlink(startNs_, kCursorBlinkHalfNs);
    if (displayFd_ < 0 && !(wake_ && wake_->running()))
      wait.WakeBy(wait.nowNs() + kLongestBlindWaitNs);
    // The audio is let go a while after the last sound, wherever the game waits (the speaker
    // says when); the wait wakes for that moment.
    if (audio_) wait.WakeBy(audio_->RestDuringWait(wait.nowNs(), wait.wakeNs()));
    SDL_Event event;
    if (WaitForEvent(event, wait.timeoutMs())) {
      Handle(event);
      while (SDL_PollEvent(&event) == 1) Handle(event);
      std::vector<KeyCode> keys;
      keyboard_.EndOfEvents(keys);
      pending_.insert(pending_.end(), keys.begin(), keys.end());
    }
    // A blink's edge: only the blinking cells and the cursor are drawn again.
    if (!(PhasesAt(PictureNs()) == shownPhases_)) Repaint(false);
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
  const int signals = host_.SignalWakeFd();
  pollfd fds[2] = {{displayFd_, POLLIN, 0}, {signals, POLLIN, 0}};
  if (poll(fds, signals >= 0 ? 2 : 1, timeoutMs) < 0) return false;  // a signal: looked at next
  // The display has gone (its server ended, the connection broke): as good as a hang-up.
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
    displayGone_ = true;
    throw SignalExit{SIGHUP};
  }
  if (fds[1].revents & POLLIN) host_.DrainSignalWake();  // the flags are looked at next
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
      host_.FindProgram(name, {options_.squarePixels ? "--window=square" : "--window"});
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

std::unique_ptr<Platform> MakeWindowPlatform(const WindowOptions& options,
                                             std::unique_ptr<Speaker> speaker) {
  return std::make_unique<WindowPlatform>(options, std::move(speaker));
}

}  // namespace korvalen::console
