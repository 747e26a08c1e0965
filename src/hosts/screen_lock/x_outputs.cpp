#include "screen_lock/x_outputs.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

namespace accessgate {

namespace {

std::vector<OutputArea> randr_monitors(Display* display, Window root) {
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base) ||
        !XRRQueryVersion(display, &major, &minor) || major * 100 + minor < 105) {
        return {};
    }
    int count = 0;
    XRRMonitorInfo* monitors = XRRGetMonitors(display, root, True, &count);
    std::vector<OutputArea> areas;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        areas.push_back({m.x, m.y, m.width, m.height, m.primary != 0});
    }
    if (monitors != nullptr) {
        XRRFreeMonitors(monitors);
    }
    return areas;
}

std::vector<OutputArea> xinerama_screens(Display* display) {
    int event_base = 0;
    int error_base = 0;
    if (!XineramaQueryExtension(display, &event_base, &error_base) || !XineramaIsActive(display)) {
        return {};
    }
    int count = 0;
    XineramaScreenInfo* screens = XineramaQueryScreens(display, &count);
    std::vector<OutputArea> areas;
    for (int i = 0; i < count; ++i) {
        const XineramaScreenInfo& s = screens[i];
        // Xinerama names no primary screen; its first is the one desktops treat so.
        areas.push_back({s.x_org, s.y_org, s.width, s.height, i == 0});
    }
    if (screens != nullptr) {
        XFree(screens);
    }
    return areas;
}

}  // namespace

int watch_outputs(Display* display, Window root) {
    int event_base = 0;
    int error_base = 0;
    if (!XRRQueryExtension(display, &event_base, &error_base)) {
        return -1;
    }
    XRRSelectInput(display, root,
                   RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    return event_base;
}

bool outputs_changed(const XEvent& event, int event_base) {
    if (event_base < 0 ||
        (event.type != event_base + RRScreenChangeNotify && event.type != event_base + RRNotify)) {
        return false;
    }
    XRRUpdateConfiguration(const_cast<XEvent*>(&event));
    return true;
}

std::vector<OutputArea> query_outputs(Display* display, Window root) {
    // RandR names the primary monitor; but a server that joins several screens with
    // Xinerama tells RandR of its first screen alone, and Xinerama then knows more.
    std::vector<OutputArea> monitors = randr_monitors(display, root);
    std::vector<OutputArea> screens = xinerama_screens(display);
    return screens.size() > monitors.size() ? screens : monitors;
}

}  // namespace accessgate
