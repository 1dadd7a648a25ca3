#include "platform/hook/X11Hook.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <set>

#include "platform/hook/ScanCodes.h"
#include "platform/os/Trace.h"

// Xlib's None (0L) would stand in for Unavailable::None; the X constant is not used here.
#undef None

namespace hook {
namespace {

// X key codes are the kernel's key codes plus 8.
constexpr int kKeycodeOffset = 8;

struct Connection {
  Display* display = nullptr;
  int opcode = 0;  // of XInputExtension
  std::atomic<bool> lost{false};

  ~Connection();
};

// Xlib ends the process when a connection breaks, unless the I/O error handler (one for the
// process) returns and so does the connection's exit handler. Ours return for our connections
// only; every other connection keeps the handler it had.
// Recursive: closing a broken connection calls the handler again on the same thread.
std::recursive_mutex ourDisplaysMutex;
std::set<Display*> ourDisplays;
XIOErrorHandler previousIoErrorHandler = nullptr;

int IoError(Display* display) {
  {
    std::lock_guard lock(ourDisplaysMutex);
    if (ourDisplays.contains(display)) return 0;
  }
  return previousIoErrorHandler ? previousIoErrorHandler(display) : 0;
}

void ConnectionLost(Display*, void* data) {
  static_cast<Connection*>(data)->lost = true;
}

void Adopt(Connection& connection) {
  static std::once_flag installed;
  std::call_once(installed, [] { previousIoErrorHandler = XSetIOErrorHandler(IoError); });
  {
    std::lock_guard lock(ourDisplaysMutex);
    ourDisplays.insert(connection.display);
  }
  XSetIOErrorExitHandler(connection.display, ConnectionLost, &connection);
}

Connection::~Connection() {
  if (!display) return;
  // Held until the pointer is out of the set, so a new connection at the same address is not
  // taken for this one.
  std::lock_guard lock(ourDisplaysMutex);
  XCloseDisplay(display);
  ourDisplays.erase(display);
}

Unavailable Open(Connection& connection, const std::string& name) {
  connection.display = XOpenDisplay(name.empty() ? nullptr : name.c_str());
  if (!connection.display) return Unavailable::NoDisplay;
  Adopt(connection);
  int event = 0;
  int error = 0;
  if (!XQueryExtension(connection.display, "XInputExtension", &connection.opcode, &event, &error))
    return Unavailable::NoXInput2;
  // Asking for 2.2 gets raw events also while another client holds a grab (2.1 and up); the
  // server answers with the version it has.
  int major = 2;
  int minor = 2;
  if (XIQueryVersion(connection.display, &major, &minor) != Success || major < 2)
    return Unavailable::NoXInput2;
  return Unavailable::None;
}

}  // namespace

X11Hook::X11Hook(std::string display) : display_(std::move(display)) {}

X11Hook::~X11Hook() {
  StopReading();
}

Unavailable X11Hook::Probe(const std::string& display) {
  Connection connection;
  return Open(connection, display);
}

void X11Hook::Read(int stopFd, detail::Delivery& delivery, const Ready& ready) {
  pthread_setname_np(pthread_self(), "hook-x11");
  Connection connection;
  if (const Unavailable reason = Open(connection, display_); reason != Unavailable::None) {
    ready(reason);
    return;
  }
  Display* display = connection.display;
  const Window root = DefaultRootWindow(display);

  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  if (delivery.WantsKeys()) {
    XISetMask(bits, XI_RawKeyPress);
    XISetMask(bits, XI_RawKeyRelease);
  }
  if (delivery.WantsButtons()) {
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
  }
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  XISelectEvents(display, root, &mask, 1);
  XSync(display, False);  // selected before Start returns
  ready(Unavailable::None);

  pollfd fds[2] = {{stopFd, POLLIN, 0}, {ConnectionNumber(display), POLLIN, 0}};
  bool windowGone = false;
  while (!connection.lost && !windowGone) {
    // Xlib may already hold events read along with a reply: take those before sleeping.
    while (!connection.lost && XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      XGenericEventCookie& cookie = event.xcookie;
      if (cookie.type != GenericEvent || cookie.extension != connection.opcode ||
          !XGetEventData(display, &cookie))
        continue;
      const auto& raw = *static_cast<const XIRawEvent*>(cookie.data);
      const bool down = cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawButtonPress;
      if (cookie.evtype == XI_RawKeyPress || cookie.evtype == XI_RawKeyRelease) {
        if (const auto scan = ScanCodeOfEvdevKey(raw.detail - kKeycodeOffset))
          windowGone = !delivery.Post(KeyEvent{down, scan->code, scan->extended});
      } else if (cookie.evtype == XI_RawButtonPress || cookie.evtype == XI_RawButtonRelease) {
        if (const auto button = MouseButtonOfXButton(raw.detail)) {
          Window rootReturn = 0;
          Window child = 0;
          int x = 0;
          int y = 0;
          int winX = 0;
          int winY = 0;
          unsigned int state = 0;
          XQueryPointer(display, root, &rootReturn, &child, &x, &y, &winX, &winY, &state);
          windowGone = !delivery.Post(ButtonEvent{*button, down, x, y}, false);
        }
      }
      XFreeEventData(display, &cookie);
    }
    if (connection.lost || windowGone) break;
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[0].revents != 0) break;
    if (fds[1].revents & (POLLERR | POLLHUP | POLLNVAL)) connection.lost = true;
  }
  if (connection.lost) os::Trace("input hook: the X server connection ended");
}

}  // namespace hook
