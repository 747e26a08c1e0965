#include "screen_lock/x_display.h"

#include <fcntl.h>

#include <cstdio>
#include <cstdlib>

namespace accessgate {

namespace {

int log_protocol_error(Display* display, XErrorEvent* error) {
    char text[128] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "accessgate: X error ignored: %s (request %d)\n", text,
                 static_cast<int>(error->request_code));
    return 0;
}

// Xlib ends the process after this returns, through the handler of the display's own
// end (where the locker puts its keys back), which its default handler would skip.
int log_connection_loss(Display* display) {
    std::fprintf(stderr, "accessgate: the connection to the X display %s was lost\n",
                 DisplayString(display));
    return 0;
}

}  // namespace

DisplayConnection open_display() {
    const char* name = std::getenv("DISPLAY");
    if (name == nullptr || *name == '\0') {
        throw LockRefused("there is no X display to lock (DISPLAY is not set)");
    }
    DisplayConnection display(XOpenDisplay(name));
    if (!display) {
        throw LockRefused(std::string("cannot open the X display ") + name);
    }
    // The gate and anything else started must not hold the locker's connection.
    fcntl(ConnectionNumber(display.get()), F_SETFD, FD_CLOEXEC);
    XSetErrorHandler(log_protocol_error);
    XSetIOErrorHandler(log_connection_loss);
    return display;
}

}  // namespace accessgate
