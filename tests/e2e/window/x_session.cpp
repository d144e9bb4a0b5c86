// SPDX-License-Identifier: GPL-3.0-or-later
#include "x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace korvalen::e2e {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The header keeps the connection as a void* and so needs no Xlib include; this turns it back for
// the Xlib calls.
Display* AsDisplay(void* d) {
  return static_cast<Display*>(d);
}

// A window that goes away between two calls is no reason to end the test.
int IgnoreErrors(Display*, XErrorEvent*) {
  // Xlib's default handler prints the error and exits the process. With this one a request on a
  // vanished window merely fails, and the methods below see that as a zero or null result.
  return 0;
}

std::optional<int> StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  // A program killed by SIGKILL (9) gives 137. A raw status that is neither an exit nor a death by
  // signal gives nothing.
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return std::nullopt;
}

// Runs a program to its end; its exit status.
int RunToEnd(const std::vector<std::string>& argv, const std::string& display) {
  const pid_t pid = fork();
  if (pid == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    execvp(args[0], args.data());
    // _exit, not exit: the forked child must not run the test's exit handlers or flush its copied
    // output buffers. Keys() sees the 127 as a failure, like any other status but 0.
    _exit(127);
  }
  int raw = 0;
  // A signal can interrupt the wait. Without the retry raw would stay 0, which reads as success,
  // and the child would be left unreaped.
  while (waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
  }
  return StatusOf(raw).value_or(1);
}

// The displays Xvfb may take: :71 to :99, or those of KORVALEN_TEST_DISPLAYS ("81-89") on a
// machine whose other work keeps displays of its own.
std::pair<int, int> DisplayRange() {
  int first = 71;
  int last = 99;
  if (const char* range = std::getenv("KORVALEN_TEST_DISPLAYS")) {
    int a = 0;
    int b = 0;
    // Both numbers must be there and in order, or 71 to 99 stands: "85" and "89-81" change
    // nothing, "85-85" allows one display.
    if (std::sscanf(range, "%d-%d", &a, &b) == 2 && a >= 0 && a <= b) {
      first = a;
      last = b;
    }
  }
  return {first, last};
}

}  // namespace

bool OnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return false;
  std::string list = path;
  size_t start = 0;
  // With "/a:/b" start goes 0, 3, 6, and 6 is past the size of 5, so the last entry is looked at
  // too. An empty entry is passed over.
  while (start <= list.size()) {
    size_t end = list.find(':', start);
    if (end == std::string::npos) end = list.size();
    const std::string dir = list.substr(start, end - start);
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

XSession::XSession() {
  // The handler belongs to the whole process, not to one connection, and is in place before the
  // first display is opened.
  XSetErrorHandler(IgnoreErrors);
  const auto [first, last] = DisplayRange();
  for (int number = first; number <= last && display_ == nullptr; ++number) {
    // Xvfb writes the display's number once it is ready, and nothing when the display is taken.
    int ready[2];
    if (pipe(ready) != 0) return;
    // Appended, not summed: GCC 12 warns falsely (-Wrestrict, its bug 105329) on ":" + a string.
    std::string name = ":";
    name += std::to_string(number);
    const pid_t pid = fork();
    if (pid == 0) {
      close(ready[0]);
      const int null = open("/dev/null", O_RDWR);
      if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
      }
      // A descriptor from pipe() stays open across exec, so Xvfb can be given its number as text.
      const std::string fd = std::to_string(ready[1]);
      execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1600x1200x24", "-nolisten", "tcp",
             "-displayfd", fd.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent's copy of the write end has to go: while it is open, an Xvfb that exits brings no
    // end of file, and a taken display would cost the full ten seconds.
    close(ready[1]);
    char said[16] = {};
    pollfd in{ready[0], POLLIN, 0};
    // poll also wakes when the other end is closed, so only bytes read count as an answer. An Xvfb
    // that exits at once gives a read of 0, and the next number is tried without waiting.
    const bool answered = poll(&in, 1, 10'000) > 0 && read(ready[0], said, sizeof said - 1) > 0;
    close(ready[0]);
    if (!answered) {
      kill(pid, SIGTERM);
      waitpid(pid, nullptr, 0);
      continue;
    }
    server_ = pid;
    name_ = name;
    display_ = XOpenDisplay(name.c_str());
  }
}

XSession::~XSession() {
  EndServer();
}

// A test may call this before the destructor does; the second call finds a null display and -1 and
// does nothing. The connection closes before the server stops, because Xlib ends the process when
// it loses a server, and IgnoreErrors does not cover that.
void XSession::EndServer() {
  if (display_ != nullptr) XCloseDisplay(AsDisplay(display_));
  display_ = nullptr;
  if (server_ > 0) {
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
  }
  server_ = -1;
}

// Looks every 20 ms, and at least once even with a timeout of zero. Only direct children of the
// root window are compared.
std::optional<XWindowId> XSession::FindShown(const std::string& title,
                                             std::chrono::milliseconds timeout) {
  Display* d = AsDisplay(display_);
  const auto until = Clock::now() + timeout;
  do {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count) != 0) {
      for (unsigned int i = 0; i < count; ++i) {
        char* name = nullptr;
        const bool same =
            XFetchName(d, children[i], &name) != 0 && name != nullptr && title == name;
        if (name != nullptr) XFree(name);
        if (same && Shown(children[i])) {
          // The id is copied out first, since the list it stands in is freed before the return.
          const XWindowId found = children[i];
          XFree(children);
          return found;
        }
      }
      if (children != nullptr) XFree(children);
    }
    std::this_thread::sleep_for(20ms);
  } while (Clock::now() < until);
  return std::nullopt;
}

// IsViewable asks that the window and all its ancestors are mapped. A window that has gone counts
// as not shown.
bool XSession::Shown(XWindowId window) {
  XWindowAttributes attributes{};
  return XGetWindowAttributes(AsDisplay(display_), window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

std::pair<int, int> XSession::Size(XWindowId window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(AsDisplay(display_), window, &attributes) == 0) return {0, 0};
  return {attributes.width, attributes.height};
}

bool XSession::Keys(XWindowId window, const std::vector<std::string>& keys) {
  Display* d = AsDisplay(display_);
  XSetInputFocus(d, window, RevertToParent, CurrentTime);
  // xdotool talks to the server over a connection of its own, and the keys go to whichever window
  // has the focus. The focus change must therefore be carried out before xdotool starts.
  XSync(d, False);
  std::vector<std::string> argv = {"xdotool", "key", "--delay", "40"};
  argv.insert(argv.end(), keys.begin(), keys.end());
  return RunToEnd(argv, name_) == 0;
}

// Takes the whole window at its present size. When it cannot be read the capture stays 0x0 without
// pixels, so callers check the size before At().
Capture XSession::Grab(XWindowId window) {
  Display* d = AsDisplay(display_);
  Capture capture;
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(d, window, &attributes) == 0) return capture;
  XImage* image = XGetImage(d, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return capture;
  capture.width = attributes.width;
  capture.height = attributes.height;
  // Laid out as Capture::At reads it: in a window 720 wide, pixel (3, 2) is at 2 * 720 + 3 = 1443.
  capture.pixels.resize(static_cast<size_t>(capture.width) * static_cast<size_t>(capture.height));
  for (int y = 0; y < capture.height; ++y) {
    for (int x = 0; x < capture.width; ++x) {
      capture.pixels[static_cast<size_t>(y) * static_cast<size_t>(capture.width) +
                     static_cast<size_t>(x)] =
          static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return capture;
}

std::optional<uint32_t> XSession::Pixel(XWindowId window, int x, int y) {
  XImage* image = XGetImage(AsDisplay(display_), window, x, y, 1, 1, AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  const auto pixel = static_cast<uint32_t>(XGetPixel(image, 0, 0) & 0xFFFFFF);
  XDestroyImage(image);
  return pixel;
}

void XSession::SendKey(XWindowId window, const std::string& keysym) {
  Display* d = AsDisplay(display_);
  XKeyEvent key{};
  key.display = d;
  key.window = window;
  key.root = DefaultRootWindow(d);
  key.same_screen = True;
  key.keycode = XKeysymToKeycode(d, XStringToKeysym(keysym.c_str()));
  for (const int type : {KeyPress, KeyRelease}) {
    key.type = type;
    key.time = CurrentTime;
    XEvent event{};
    event.xkey = key;
    XSendEvent(d, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
  }
  // Sends the events off without waiting for the server, so a measurement does not include a round
  // trip.
  XFlush(d);
}

void XSession::Resize(XWindowId window, int width, int height) {
  XResizeWindow(AsDisplay(display_), window, static_cast<unsigned>(width),
                static_cast<unsigned>(height));
  // Once this returns the server has handled the resize; the program may still have to notice it
  // and redraw.
  XSync(AsDisplay(display_), False);
}

std::array<int, 4> XSession::Geometry(XWindowId window) {
  XWindowAttributes attributes{};
  if (XGetWindowAttributes(AsDisplay(display_), window, &attributes) == 0) return {0, 0, 0, 0};
  return {attributes.x, attributes.y, attributes.width, attributes.height};
}

void XSession::Place(XWindowId window, int x, int y, int width, int height) {
  XMoveResizeWindow(AsDisplay(display_), window, x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height));
  XSync(AsDisplay(display_), False);
}

Capture XSession::Icon(XWindowId window) {
  Display* d = AsDisplay(display_);
  Capture icon;
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long left = 0;
  unsigned char* data = nullptr;
  const Atom property = XInternAtom(d, "_NET_WM_ICON", False);
  if (XGetWindowProperty(d, window, property, 0, 1 << 20, False, XA_CARDINAL, &type, &format,
                         &count, &left, &data) != Success ||
      data == nullptr) {
    return icon;
  }
  // Format 32 comes as longs, whatever their size.
  const auto* values = reinterpret_cast<const unsigned long*>(data);
  // The count covers width, height and pixels: a 32x32 icon needs 1024 + 2 = 1026 values. A
  // property cut short is refused and leaves the icon 0x0; values after the first image are
  // ignored.
  if (format == 32 && count >= 2 && values[0] * values[1] <= count - 2) {
    icon.width = static_cast<int>(values[0]);
    icon.height = static_cast<int>(values[1]);
    for (unsigned long i = 0; i < values[0] * values[1]; ++i)
      icon.pixels.push_back(static_cast<uint32_t>(values[2 + i]));
  }
  XFree(data);
  return icon;
}

void XSession::Close(XWindowId window) {
  Display* d = AsDisplay(display_);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window;
  message.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  message.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the message goes to the client that created the window. That program
  // decides what to do, so the window may still be there afterwards.
  XSendEvent(d, window, False, NoEventMask, &message);
  XSync(d, False);
}

XProgram::XProgram(const XSession& session, const std::string& program,
                   const std::vector<std::string>& args, const std::string& workingDir,
                   const std::vector<std::pair<std::string, std::string>>& env) {
  // The parent returns at once, so a failed start shows only later as an exit status: 126 when the
  // working folder cannot be entered, 127 when the program cannot be run.
  pid_ = fork();
  if (pid_ != 0) return;
  // A group of its own, so that what it starts goes with it.
  setpgid(0, 0);
  if (!workingDir.empty() && chdir(workingDir.c_str()) != 0) _exit(126);
  setenv("DISPLAY", session.Name().c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  // In the sanitizer build: what the libraries under SDL keep to the end is not the game's leak.
  setenv("LSAN_OPTIONS", "suppressions=" KORVALEN_LSAN_SUPPRESSIONS, 1);
  // Set last, so the caller's values win over those above.
  for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
  // Not a terminal: stdin from nowhere, as a program started from the desktop has it.
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
  }
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // execv does not search PATH, and a relative program path is resolved after the change to
  // workingDir.
  execv(program.c_str(), argv.data());
  _exit(127);
}

XProgram::~XProgram() {
  // The negative id signals the whole process group, also when the program itself has ended but
  // something it started lives on.
  if (pid_ > 0) kill(-pid_, SIGKILL);
  if (Running()) Wait();
}

// waitpid hands out an exit status only once, so the call that finds the program ended keeps it in
// status_ for later calls and for Wait().
bool XProgram::Running() {
  if (status_ || pid_ <= 0) return false;
  int raw = 0;
  const pid_t r = waitpid(pid_, &raw, WNOHANG);
  if (r == pid_) status_ = StatusOf(raw);
  return !status_;
}

// Running() is asked before the clock, so even a zero timeout picks up a program that has ended.
// Running out of time returns nothing and leaves the program running.
std::optional<int> XProgram::Wait(std::chrono::milliseconds timeout) {
  const auto until = Clock::now() + timeout;
  while (Running() && Clock::now() < until) std::this_thread::sleep_for(10ms);
  return status_;
}

}  // namespace korvalen::e2e
