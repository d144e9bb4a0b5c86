// SPDX-License-Identifier: GPL-3.0-or-later
// The window platform: SDL2 video for the picture and the keys; the clock comes from
// platforms/clock/, the signals and other programs from the program's host (console/
// platform_host.h), the speaker from the program. The only file that opens SDL's video.
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "console/program_end.h"
#include "platforms/audio/sdl_quiet.h"
#include "platforms/clock/monotonic_clock.h"
#include "platforms/clock/wait_planner.h"
#include "platforms/vga/picture_fit.h"
#include "platforms/window/window_icon.h"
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

// Where a window opened from the game's window goes (the manual's): the game's place and size,
// "X,Y,WIDTH,HEIGHT", and ",full" after them when the game was full screen. Handed to the other
// program in its environment, so that it opens as the game was; anything else in it is ignored.
constexpr const char* kWindowPlaceVariable = "KORVALEN_WINDOW_PLACE";

struct WindowPlace {
  int x = 0;
  int y = 0;
  Size size{};
  bool full = false;
};

std::optional<WindowPlace> PlaceFrom(const char* text) {
  if (text == nullptr) return std::nullopt;
  WindowPlace place;
  int end = 0;
  if (std::sscanf(text, "%d,%d,%d,%d%n", &place.x, &place.y, &place.size.width, &place.size.height,
                  &end) != 4) {
    return std::nullopt;
  }
  const std::string_view rest(text + end);
  if (rest == ",full") {
    place.full = true;
  } else if (!rest.empty()) {
    return std::nullopt;
  }
  constexpr int kFarthest = 1 << 14;  // as far as SDL's windows reach
  auto within = [](int v, int low, int high) { return v >= low && v <= high; };
  if (!within(place.x, -kFarthest, kFarthest) || !within(place.y, -kFarthest, kFarthest) ||
      !within(place.size.width, 1, kFarthest) || !within(place.size.height, 1, kFarthest)) {
    return std::nullopt;
  }
  return place;
}

std::string PlaceText(SDL_Window* window, bool full) {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &width, &height);
  return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(width) + "," +
         std::to_string(height) + (full ? ",full" : "");
}

// Whether something listens at a local socket: an empty string when a connection was made, else
// the system's reason. `abstractToo`: the abstract socket of the same name is tried first, as X
// servers on Linux listen there too.
std::string SocketProblem(const std::string& path, bool abstractToo) {
  auto attempt = [](const std::string& name, bool abstract) -> int {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t at = abstract ? 1 : 0;
    if (name.size() + at >= sizeof address.sun_path) return ENAMETOOLONG;
    std::memcpy(address.sun_path + at, name.data(), name.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + at + name.size());
    const int error =
        connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 ? 0 : errno;
    close(fd);
    return error;
  };
  if (abstractToo && attempt(path, true) == 0) return {};
  const int error = attempt(path, false);
  return error == 0 ? std::string() : std::strerror(error);
}

// What is wrong with the X display that DISPLAY names ("[host]:number[.screen]"), as far as a
// look at its socket can tell; sdlError where it cannot.
std::string XDisplayProblem(const std::string& name, const std::string& sdlError) {
  const std::string named = "the X display " + name + " (DISPLAY)";
  const size_t colon = name.rfind(':');
  const std::string host = colon == std::string::npos ? "" : name.substr(0, colon);
  const std::string number =
      colon == std::string::npos ? "" : name.substr(colon + 1, name.find('.', colon) - colon - 1);
  if (colon == std::string::npos || number.empty() ||
      number.find_first_not_of("0123456789") != std::string::npos) {
    return "DISPLAY is \"" + name + "\", which names no X display";
  }
  if (!host.empty() && host != "unix") return named + " could not be opened (" + sdlError + ")";
  const std::string socket = "/tmp/.X11-unix/X" + number;
  const std::string problem = SocketProblem(socket, true);
  if (problem.empty()) return named + " could not be opened (" + sdlError + ")";
  return named + " does not answer: nothing listens at " + socket + " (" + problem + ")";
}

// The same for the Wayland display that WAYLAND_DISPLAY names: a socket in XDG_RUNTIME_DIR, or
// one named by its whole path.
std::string WaylandDisplayProblem(const std::string& name, const std::string& sdlError) {
  const std::string named = "the Wayland display " + name + " (WAYLAND_DISPLAY)";
  std::string socket = name;
  if (!name.starts_with('/')) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime == nullptr || runtime[0] != '/') {
      return named + " cannot be found: XDG_RUNTIME_DIR, the folder its socket lies in, is " +
             (runtime == nullptr || runtime[0] == '\0' ? "not set" : "not a whole path");
    }
    socket = std::string(runtime) + "/" + name;
  }
  const std::string problem = SocketProblem(socket, false);
  if (problem.empty()) return named + " could not be opened (" + sdlError + ")";
  return named + " does not answer: nothing listens at " + socket + " (" + problem + ")";
}

// Why no window could be opened, for the notice: each display the environment names and what is
// wrong with it, or that it names none.
std::string NoDisplayNotice(const std::string& sdlError) {
  std::vector<std::string> problems;
  if (const char* x = std::getenv("DISPLAY"); x != nullptr && x[0] != '\0')
    problems.push_back(XDisplayProblem(x, sdlError));
  if (const char* wayland = std::getenv("WAYLAND_DISPLAY");
      wayland != nullptr && wayland[0] != '\0')
    problems.push_back(WaylandDisplayProblem(wayland, sdlError));
  if (problems.empty()) {
    return "Korvalen finds no display to open its window on (neither DISPLAY nor WAYLAND_DISPLAY "
           "names one).";
  }
  std::string notice = "Korvalen cannot open its window: ";
  for (size_t i = 0; i < problems.size(); ++i) notice += (i == 0 ? "" : "; ") + problems[i];
  return notice + ".";
}

// A speaker that cannot be closed (its display gone, see Restore) stays here to the end of the
// process, which takes it with it.
Speaker* gKeptToTheEnd = nullptr;
// Likewise the drawing context of the window's direct updates.
void* gDrawingKeptToTheEnd = nullptr;

}  // namespace

// The size the X window really has, asked of the X server through the libX11 that SDL has loaded.
// SDL's own idea of it can run ahead of the window: full screen asked for with no window manager
// to grant it leaves the X window as it was, while SDL makes its surface as large as the screen.
struct WindowPlatform::XSize {
  Display* display = nullptr;
  Window window = 0;
  decltype(&XGetWindowAttributes) attributesOf = nullptr;

  static std::unique_ptr<XSize> Open(Display* display, Window window) {
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (x11 == nullptr) return nullptr;
    auto size = std::make_unique<XSize>();
    size->attributesOf =
        reinterpret_cast<decltype(&XGetWindowAttributes)>(dlsym(x11, "XGetWindowAttributes"));
    dlclose(x11);  // SDL keeps the library loaded
    if (size->attributesOf == nullptr) return nullptr;
    size->display = display;
    size->window = window;
    return size;
  }

  // Makes width and height no larger than the window's; false when the server cannot say.
  bool Clip(int& width, int& height) const {
    XWindowAttributes attributes{};
    if (attributesOf(display, window, &attributes) == 0) return false;
    width = std::min(width, attributes.width);
    height = std::min(height, attributes.height);
    return true;
  }
};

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
  // The window's picture is drawn here, into the window's own surface, which SDL hands to the X
  // server (in shared memory where the server can take it so); a small change, such as a blink's
  // edge, goes over the display's connection with its request instead (XPut). The picture is
  // small and drawn only where it changes, so the window is there in a fraction of the time a GPU
  // context takes to set up, no driver threads wake with it, and a blinking line sends the pixels
  // it changes, not a frame.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SilenceSdlLog();
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  const bool driverAsked = asked != nullptr && asked[0] != '\0';
  {
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      const std::string why = SDL_GetError();
      throw Notice(driverAsked ? "Korvalen cannot open its window: " + why : NoDisplayNotice(why));
    }
  }
  open_ = true;
  // SDL falls back on drivers that show nothing to anyone; those only when asked for by name.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver != nullptr &&
      (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0) &&
      (!driverAsked || std::strstr(asked, driver) == nullptr)) {
    Restore();
    throw Notice(NoDisplayNotice("no video driver of SDL's could reach it"));
  }
  // Opened from the game's window: where the game's was, full screen when it was.
  const std::optional<WindowPlace> place = PlaceFrom(std::getenv(kWindowPlaceVariable));
  const Size size = place ? place->size : FirstSize(options.squarePixels);
  fullScreen_ = place && place->full;
  constexpr int kCentred = static_cast<int>(SDL_WINDOWPOS_CENTERED);
  bool made = false;
  {
    QuietStderr quiet;
    window_ = SDL_CreateWindow(options.title.c_str(), place ? place->x : kCentred,
                               place ? place->y : kCentred, std::max(size.width, kMinimumWidth),
                               std::max(size.height, kMinimumHeight),
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN |
                                   (fullScreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0));
    made = window_ != nullptr && SDL_GetWindowSurface(window_) != nullptr;
  }
  if (!made) {
    const std::string why = SDL_GetError();
    Restore();
    throw Notice("Korvalen cannot open its window: " + why);
  }
  SDL_SetWindowMinimumSize(window_, kMinimumWidth, kMinimumHeight);
  // The game's own icon, where the desktop shows one (on X11, the window's _NET_WM_ICON).
  const IconPixels icon = WindowIcon();
  if (SDL_Surface* pixels = SDL_CreateRGBSurfaceWithFormatFrom(
          const_cast<uint32_t*>(icon.argb), icon.width, icon.height, 32,
          icon.width * static_cast<int>(sizeof(uint32_t)), SDL_PIXELFORMAT_ARGB8888)) {
    SDL_SetWindowIcon(window_, pixels);
    SDL_FreeSurface(pixels);
  }
  SDL_StartTextInput();
  // On X11 the wait sleeps on the display's connection and the signals' pipe itself, and sees the
  // display go. Elsewhere SDL waits, and a thread turns the signals into events.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window_, &info) == SDL_TRUE && info.subsystem == SDL_SYSWM_X11) {
    displayFd_ = ConnectionNumber(info.info.x11.display);
    xPut_ = XPut::Open(info.info.x11.display, info.info.x11.window);
    xSize_ = XSize::Open(info.info.x11.display, info.info.x11.window);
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
      xSize_.reset();
      host_.CancelRestoreAtExit(this);
      return;
    }
    if (xPut_) xPut_->Close();
    xPut_.reset();
    xSize_.reset();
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

void WindowPlatform::FitSize(const SDL_Surface& surface, int& width, int& height) const {
  width = surface.w;
  height = surface.h;
  if (xSize_) xSize_->Clip(width, height);
}

void WindowPlatform::Present() {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return;
  // The picture fills the size the window really has, from the surface's top left.
  int width = 0;
  int height = 0;
  FitSize(*surface, width, height);
  if (scaler_.width() != width || scaler_.height() != height || frame_.empty()) {
    scaler_.Resize(width, height, options_.squarePixels);
    frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    blinkCopies_.clear();  // made for the old size
  }
  surfaceWidth_ = surface->w;
  surfaceHeight_ = surface->h;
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
  if (surface == nullptr || surface->w != surfaceWidth_ || surface->h != surfaceHeight_) {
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
          // What the window shows is there already (in its surface): only handed over again,
          // unless the window's size changed without a word from SDL.
          if (SDL_Surface* surface = SDL_GetWindowSurface(window_); surface != nullptr) {
            int width = 0;
            int height = 0;
            FitSize(*surface, width, height);
            if (surface->w != surfaceWidth_ || surface->h != surfaceHeight_ ||
                width != scaler_.width() || height != scaler_.height()) {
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
    // From now: letting the audio go took a while.
    if (WaitForEvent(event, wait.timeoutMs(MonotonicNs()))) {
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
  const auto program = host_.FindProgram(
      name, {options_.squarePixels ? "--window=square" : "--window"},
      {std::string(kWindowPlaceVariable) + "=" + PlaceText(window_, fullScreen_)});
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
