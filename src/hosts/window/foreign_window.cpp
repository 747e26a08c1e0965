#include "window/foreign_window.h"

#include <SDL_syswm.h>

#include <utility>

namespace accessgate {

namespace {

// Where the wake goes: only clients that select this on the window hear of it.
constexpr long kWakeMask = ExposureMask;

}  // namespace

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

void ForeignWindowWake::CloseDisplay::operator()(_XDisplay* display) const {
    XCloseDisplay(display);
}

ForeignWindowWake::ForeignWindowWake(Connection display, unsigned long window,
                                     unsigned long wake_atom)
    : display_(std::move(display)), window_(window), wake_atom_(wake_atom) {}

std::unique_ptr<ForeignWindowWake> ForeignWindowWake::open(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) {
        return nullptr;
    }
    Connection display(XOpenDisplay(DisplayString(info.info.x11.display)));
    if (!display) {
        return nullptr;
    }
    // SDL's own name for its wake, which it takes as nothing more than that.
    const Atom wake_atom = XInternAtom(display.get(), "_SDL_WAKEUP", False);
    return std::unique_ptr<ForeignWindowWake>(
        new ForeignWindowWake(std::move(display), info.info.x11.window, wake_atom));
}

void ForeignWindowWake::wake() {
    XClientMessageEvent event{};
    event.type = ClientMessage;
    event.window = window_;
    event.message_type = wake_atom_;
    event.format = 8;
    const std::lock_guard lock(mutex_);
    event.display = display_.get();
    XSendEvent(display_.get(), window_, False, kWakeMask, reinterpret_cast<XEvent*>(&event));
    XFlush(display_.get());
}

}  // namespace accessgate
