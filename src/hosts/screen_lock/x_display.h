#pragma once
// The locker's connection to the X server. Protocol errors are logged and otherwise
// ignored: Xlib's default handler ends the process, and the locker's end would unlock
// the screen. A lost connection still ends it (Xlib allows no other way), and with
// the server gone there is nothing left to lock.
#include <X11/Xlib.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace accessgate {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

class LockRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Opens $DISPLAY, its descriptor closed on exec; throws LockRefused with one line.
DisplayConnection open_display();

}  // namespace accessgate
