// SPDX-License-Identifier: GPL-3.0-or-later
// The browser tab's platform. The browser's own calls are in web_platform.js beside this file (an
// emscripten JavaScript library); this file is the C++ half: the picture drawn with
// platforms/vga/, the waits planned, the keys through web_keys.h.
#include "platforms/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <utility>

#include "console/cp437.h"
#include "files/files.h"
#include "platforms/clock/game_clock.h"
#include "platforms/clock/monotonic_clock.h"
#include "platforms/clock/wait_planner.h"
#include "platforms/vga/picture_scaler.h"
#include "platforms/vga/vga_text_mode.h"
#include "platforms/web/web_keys.h"
#include "platforms/web/web_speaker.h"

// The JavaScript half (web_platform.js).
extern "C" {
void korvalen_web_open(int sound);
void korvalen_web_close();
int korvalen_web_square_pixels();
void korvalen_web_canvas_size(int* width, int* height);
void korvalen_web_put(const uint8_t* rgba, int x, int y, int width, int height);
// Waits until a key has come, the canvas has changed its size or timeoutMs have passed (-1: no
// limit); what woke it (1 a key, 2 a new size, 4 the time). Through ASYNCIFY.
int korvalen_web_wait(int timeoutMs);
void korvalen_web_toggle_full_screen();
int korvalen_web_open_folder(const char* path);
int korvalen_web_save_folder();
void korvalen_web_tell(const char* text);
void korvalen_web_ended(int status, const char* output, const char* errors);
}

namespace korvalen::console {

namespace {

// What woke a wait, besides its time (4).
constexpr int kWokeResize = 2;

class WebPlatform;
// The one platform of the tab, for the page's keys (they come in through korvalen_web_key_down).
WebPlatform* gOpen = nullptr;

class WebPlatform final : public Platform {
 public:
  explicit WebPlatform(WebOptions options)
      : options_(std::move(options)),
        speaker_(options_.sound),
        pixels_(static_cast<size_t>(kTextWidthPx) * kTextHeightPx, 0) {
    clock_.Start(MonotonicNs(), TestClockSpeed(std::getenv(kTestClockSpeedVariable)));
    startNs_ = MonotonicNs();
    gOpen = this;
    korvalen_web_open(options_.sound ? 1 : 0);
    // Black until the game shows its first screen.
    RenderScreen(cells_, cursor_, PhasesAt(0), pixels_);
    Present();
  }
  ~WebPlatform() override {
    speaker_.LetGo();
    korvalen_web_close();
    gOpen = nullptr;
  }
  WebPlatform(const WebPlatform&) = delete;
  WebPlatform& operator=(const WebPlatform&) = delete;

  int64_t nowNs() override { return clock_.GameNs(MonotonicNs()); }

  void show(const ScreenImage& cells, const CursorState& cursor) override {
    cells_ = cells;
    cursor_ = cursor;
    blinkingText_ = HasBlinkingText(cells_);
    Repaint();
  }

  std::optional<KeyCode> readKey(int64_t deadlineNs) override {
    WaitPlanner wait(clock_, deadlineNs);
    for (;;) {
      if (!pending_.empty()) {
        const KeyCode key = pending_.front();
        pending_.pop_front();
        return key;
      }
      if (!wait.Begin(MonotonicNs())) return std::nullopt;
      // The blinks' next edges, when anything on the screen blinks; they count from the start.
      if (blinkingText_) wait.WakeForBlink(startNs_, kTextBlinkHalfNs);
      if (cursor_.visible) wait.WakeForBlink(startNs_, kCursorBlinkHalfNs);
      // The audio is suspended a while after the last sound; the wait wakes for that moment.
      wait.WakeBy(speaker_.RestDuringWait(wait.nowNs(), wait.wakeNs()));
      const int woke = korvalen_web_wait(wait.timeoutMs());
      if (woke & kWokeResize) Present();
      // A blink's edge: only the blinking cells and the cursor are drawn again.
      if (!(PhasesAt(MonotonicNs() - startNs_) == drawnPhases_)) Repaint();
    }
  }

  void speaker(uint32_t freqHz, int64_t atNs) override {
    speaker_.Set(freqHz, clock_.MonotonicNsAt(atNs, MonotonicNs()));
  }

  bool runProgram(const std::string& name) override {
    for (const WebProgram& program : options_.programs) {
      if (program.name != name) continue;
      const ScreenImage cells = cells_;
      const CursorState cursor = cursor_;
      speaker_.LetGo();
      program.run(*this);
      // Keys meant for the other program are not the game's; its screen comes back.
      pending_.clear();
      show(cells, cursor);
      return true;
    }
    return false;
  }

  DisplayKind displayKind() override { return DisplayKind::kColour; }

  // A key from the page: the PC codes it gives go to the game's queue. Returns the key's
  // WebKey for the page (whether it is taken, what the page itself does).
  WebKey KeyDown(const DomKeyDown& key) {
    WebKey out = WebKeyDown(key);
    pending_.insert(pending_.end(), out.codes.begin(), out.codes.end());
    return out;
  }

  std::string ScreenText() const {
    std::string text;
    for (int row = 0; row < kRows; ++row) {
      std::string line;
      for (int column = 0; column < kColumns; ++column) {
        const uint8_t c = cells_[static_cast<size_t>(row * kColumns + column)].character;
        line.push_back(static_cast<char>(c == 0 ? ' ' : c));
      }
      text += Cp437ToUtf8(line);
      text += '\n';
    }
    return text;
  }
  const ScreenImage& cells() const { return cells_; }
  int framesPut() const { return framesPut_; }

 private:
  // Draws into the text picture whatever changed since it was last drawn, and puts into the canvas
  // the rows of it that reach the canvas.
  void Repaint() {
    const BlinkPhases phases = PhasesAt(MonotonicNs() - startNs_);
    const bool textPhase = phases.textShown != drawnPhases_.textShown;
    const bool cursorMoved = !(cursor_ == drawnCursor_) ||
                             (cursor_.visible && phases.cursorShown != drawnPhases_.cursorShown);
    int top = kRows;
    int bottom = -1;
    auto draw = [&](int index) {
      RenderCell(cells_, index, cursor_, phases, pixels_);
      top = std::min(top, index / kColumns);
      bottom = std::max(bottom, index / kColumns);
    };
    for (int index = 0; index < kCellCount; ++index) {
      const ScreenCell& cell = cells_[static_cast<size_t>(index)];
      if (!(cell == drawnCells_[static_cast<size_t>(index)]) ||
          (textPhase && (cell.attribute & kBlinkBit) != 0)) {
        draw(index);
      }
    }
    if (cursorMoved) {
      for (const CursorState& c : {drawnCursor_, cursor_}) {
        if (c.row >= 1 && c.row <= kRows && c.column >= 1 && c.column <= kColumns)
          draw(CellIndex(c.row, c.column));
      }
    }
    drawnCells_ = cells_;
    drawnCursor_ = cursor_;
    drawnPhases_ = phases;
    if (bottom < 0) return;
    // The text rows that changed, whole: the canvas gets the band of its rows they reach.
    const PixelRect changed{0, top * kCellHeightPx, kTextWidthPx,
                            (bottom - top + 1) * kCellHeightPx};
    Put(scaler_.DrawRect(pixels_, changed, frame_));
  }

  // The whole canvas drawn again, at its size now.
  void Present() {
    int width = 0;
    int height = 0;
    korvalen_web_canvas_size(&width, &height);
    if (width <= 0 || height <= 0) return;
    const bool square = korvalen_web_square_pixels() != 0;
    if (width != scaler_.width() || height != scaler_.height() || square != squarePixels_ ||
        frame_.empty()) {
      squarePixels_ = square;
      scaler_.Resize(width, height, square);
      frame_.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    }
    scaler_.DrawAll(pixels_, frame_);
    Put({0, 0, scaler_.width(), scaler_.height()});
  }

  // A rectangle of the canvas' picture into the canvas (the canvas takes red, green, blue and
  // alpha bytes; the picture's pixels are 0xAARRGGBB).
  void Put(PixelRect rect) {
    if (rect.empty()) return;
    rgba_.resize(static_cast<size_t>(rect.width) * static_cast<size_t>(rect.height) * 4);
    uint8_t* out = rgba_.data();
    const size_t stride = static_cast<size_t>(scaler_.width());
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      const uint32_t* from = &frame_[static_cast<size_t>(y) * stride + static_cast<size_t>(rect.x)];
      for (int x = 0; x < rect.width; ++x) {
        const uint32_t p = from[x];
        *out++ = static_cast<uint8_t>(p >> 16);
        *out++ = static_cast<uint8_t>(p >> 8);
        *out++ = static_cast<uint8_t>(p);
        *out++ = 0xFF;
      }
    }
    korvalen_web_put(rgba_.data(), rect.x, rect.y, rect.width, rect.height);
    ++framesPut_;
  }

  WebOptions options_;
  WebSpeaker speaker_;
  GameClock clock_;
  int64_t startNs_ = 0;  // the blinks count from here
  std::deque<KeyCode> pending_;

  ScreenImage cells_{};
  CursorState cursor_{};
  bool blinkingText_ = false;
  // The 720x400 text picture, and the cells, cursor and phases it shows.
  std::vector<uint32_t> pixels_;
  ScreenImage drawnCells_{};
  CursorState drawnCursor_{};
  BlinkPhases drawnPhases_{};

  PictureScaler scaler_;
  bool squarePixels_ = false;
  std::vector<uint32_t> frame_;  // the canvas' picture, as large as the canvas
  std::vector<uint8_t> rgba_;    // a rectangle of it as the canvas takes it
  int framesPut_ = 0;
};

bool gSaveEveryWrite = true;

}  // namespace

std::unique_ptr<Platform> MakeWebPlatform(WebOptions options) {
  return std::make_unique<WebPlatform>(std::move(options));
}

bool OpenWebFolder(const std::string& folder) {
  const bool kept = korvalen_web_open_folder(folder.c_str()) != 0;
  if (kept) {
    SetWrittenHook([](const std::filesystem::path&) {
      return gSaveEveryWrite ? SaveWebFolder() : std::string();
    });
  }
  return kept;
}

std::string SaveWebFolder() {
  return korvalen_web_save_folder() == 0 ? std::string()
                                         : std::string("the browser did not keep it");
}

void SaveEveryWrite(bool on) {
  gSaveEveryWrite = on;
}

void TellPage(const std::string& text) {
  korvalen_web_tell(text.c_str());
}

void TellPageEnded(int status, const std::string& output, const std::string& errors) {
  korvalen_web_ended(status, output.c_str(), errors.c_str());
}

}  // namespace korvalen::console

// --- Called by the page (web_platform.js) ---
namespace {
// The key's code and name as the page writes them, each a string of at most 63 bytes.
std::array<char, 128> gKeyText{};
std::string gScreenText;
}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE char* korvalen_web_key_text() {
  return gKeyText.data();
}

// modifiers: 1 Shift, 2 Ctrl, 4 Alt, 8 Meta, 16 AltGraph. Returns 1 when the page keeps the key
// from the browser, 2 when it switches full screen, 4 when the game got a key.
EMSCRIPTEN_KEEPALIVE int korvalen_web_key_down(int modifiers) {
  using korvalen::console::DomKeyDown;
  using korvalen::console::WebKey;
  if (korvalen::console::gOpen == nullptr) return 0;
  gKeyText[63] = gKeyText[127] = 0;
  DomKeyDown key;
  key.code = gKeyText.data();
  key.key = gKeyText.data() + 64;
  key.shift = (modifiers & 1) != 0;
  key.ctrl = (modifiers & 2) != 0;
  key.alt = (modifiers & 4) != 0;
  key.meta = (modifiers & 8) != 0;
  key.altGraph = (modifiers & 16) != 0;
  const WebKey out = korvalen::console::gOpen->KeyDown(key);
  return (out.taken ? 1 : 0) | (out.action == WebKey::Action::kToggleFullScreen ? 2 : 0) |
         (out.codes.empty() ? 0 : 4);
}

// For the tests: the screen's text as UTF-8, 25 lines of 80 characters.
EMSCRIPTEN_KEEPALIVE const char* korvalen_web_screen_text() {
  if (korvalen::console::gOpen == nullptr) return "";
  gScreenText = korvalen::console::gOpen->ScreenText();
  return gScreenText.c_str();
}

// For the tests: the character and attribute of the cell at row, column (1-based), as
// character + 256 * attribute; -1 off the screen or with no platform.
EMSCRIPTEN_KEEPALIVE int korvalen_web_cell(int row, int column) {
  using namespace korvalen::console;
  if (gOpen == nullptr || row < 1 || row > kRows || column < 1 || column > kColumns) return -1;
  const ScreenCell& cell = gOpen->cells()[static_cast<size_t>(CellIndex(row, column))];
  return cell.character + 256 * cell.attribute;
}

// For the benchmarks: how many rectangles were put into the canvas so far.
EMSCRIPTEN_KEEPALIVE int korvalen_web_frames_put() {
  return korvalen::console::gOpen == nullptr ? 0 : korvalen::console::gOpen->framesPut();
}
}
