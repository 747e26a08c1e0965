#include "window/foreign_window.h"

#include <SDL_syswm.h>

namespace accessgate {

void watch_foreign_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return;
    }
    Display* display = info.info.x11.display;
    const Window id = info.info.x11.window;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, id, &attributes) == 0) {
        return;
    }
    // Added to what SDL's connection already selects there; the events of a window are
    // selected per client, so the locker's own selection stays as it is.
    XSelectInput(display, id, attributes.your_event_mask | ExposureMask | StructureNotifyMask);
    XFlush(display);
}

}  // namespace accessgate
