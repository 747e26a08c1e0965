/*
 * Opens the X display that DISPLAY names, or throws LockRefused when the name is unset or empty or
 * the connection fails. The error handler goes in only after the connection stands.
 */
#include "x_locker/x_display.h"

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
    // The handler belongs to the whole process, not to this connection, and Xlib ignores the value
    // it returns.
    XSetErrorHandler(log_protocol_error);
    return display;
}

}  // namespace accessgate
