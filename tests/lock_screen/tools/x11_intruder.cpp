// What another X client tries against a locked screen.
//
//   x11_intruder grab-keyboard   one XGrabKeyboard on the root; prints "grabbed" (status
//                                0) or "refused N" (status 1) with the grab's status
//   x11_intruder grab-pointer    the same with XGrabPointer
//   x11_intruder hold-keyboard   grabs the keyboard, prints "holding", keeps it until
//                                killed (status 1 when the grab fails)
//   x11_intruder map-above       maps a red override-redirect window over the whole
//                                root, prints "mapped" and stays until killed
//   x11_intruder pointer         "hidden" when the pointer's image on the screen has
//                                no dot that shows, else "shown W x H" (XFixes)
//   x11_intruder actions         the XKB actions of the core keyboard's map, one line
//                                each: keycode, place among the key's symbols, the
//                                symbol, the action's type and its data in hex
//   x11_intruder event-masks ID  the events that every client together and this one
//                                select on window ID, in hex
//
// DISPLAY names the server.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int grab_keyboard(Display* display) {
    return XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync,
                         CurrentTime);
}

int grab_pointer(Display* display) {
    return XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                        GrabModeAsync, None, None, CurrentTime);
}

int report_grab(int status) {
    if (status == GrabSuccess) {
        std::printf("grabbed\n");
        return 0;
    }
    std::printf("refused %d\n", status);
    return 1;
}

[[noreturn]] void stay(Display* display) {
    std::fflush(stdout);
    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

void map_above(Display* display) {
    const int screen = DefaultScreen(display);
    XColor red{};
    red.red = 0xFFFF;
    red.flags = DoRed | DoGreen | DoBlue;
    XAllocColor(display, DefaultColormap(display, screen), &red);
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = red.pixel;
    const Window window =
        XCreateWindow(display, DefaultRootWindow(display), 0, 0,
                      static_cast<unsigned>(DisplayWidth(display, screen)),
                      static_cast<unsigned>(DisplayHeight(display, screen)), 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window);
    XSync(display, False);
    std::printf("mapped\n");
}

int report_pointer(Display* display) {
    int event_base = 0;
    int error_base = 0;
    if (!XFixesQueryExtension(display, &event_base, &error_base)) {
        std::printf("no XFixes\n");
        return 2;
    }
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        std::printf("no cursor image\n");
        return 2;
    }
    bool shows = false;
    for (int i = 0; i < image->width * image->height; ++i) {
        shows = shows || (image->pixels[i] >> 24) != 0;  // the dot's alpha
    }
    if (shows) {
        std::printf("shown %d x %d\n", image->width, image->height);
    } else {
        std::printf("hidden\n");
    }
    XFree(image);
    return 0;
}

int report_actions(Display* display) {
    XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (xkb == nullptr) {
        std::printf("no XKB map\n");
        return 2;
    }
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        if (!XkbKeyHasActions(xkb, code)) {
            continue;
        }
        for (int i = 0; i < XkbKeyNumSyms(xkb, code); ++i) {
            const XkbAction& action = XkbKeyActionsPtr(xkb, code)[i];
            const char* symbol = XKeysymToString(XkbKeySymsPtr(xkb, code)[i]);
            std::printf("%d %d %s %d", code, i, symbol != nullptr ? symbol : "-", action.type);
            for (const unsigned char byte : action.any.data) {
                std::printf(" %02x", byte);
            }
            std::printf("\n");
        }
    }
    XkbFreeKeyboard(xkb, 0, True);
    return 0;
}

int report_event_masks(Display* display, const char* id) {
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, std::strtoul(id, nullptr, 0), &attributes)) {
        std::printf("no window %s\n", id);
        return 2;
    }
    std::printf("0x%lx 0x%lx\n", attributes.all_event_masks, attributes.your_event_mask);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: x11_intruder grab-keyboard | grab-pointer | hold-keyboard | "
                     "map-above | pointer | actions | event-masks ID\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "x11_intruder: cannot open the display\n");
        return 2;
    }
    const char* what = argv[1];
    if (std::strcmp(what, "grab-keyboard") == 0 || std::strcmp(what, "grab-pointer") == 0) {
        const bool keyboard = std::strcmp(what, "grab-keyboard") == 0;
        const int status = report_grab(keyboard ? grab_keyboard(display) : grab_pointer(display));
        XCloseDisplay(display);
        return status;
    }
    if (std::strcmp(what, "hold-keyboard") == 0) {
        if (grab_keyboard(display) != GrabSuccess) {
            std::printf("refused\n");
            return 1;
        }
        XSync(display, False);
        std::printf("holding\n");
        stay(display);
    }
    if (std::strcmp(what, "pointer") == 0) {
        const int status = report_pointer(display);
        XCloseDisplay(display);
        return status;
    }
    if (std::strcmp(what, "actions") == 0 || std::strcmp(what, "event-masks") == 0) {
        const int status = what[0] == 'a' ? report_actions(display)
                                          : report_event_masks(display, argc > 2 ? argv[2] : "0");
        XCloseDisplay(display);
        return status;
    }
    if (std::strcmp(what, "map-above") == 0) {
        map_above(display);
        stay(display);
    }
    std::fprintf(stderr, "x11_intruder: unknown action %s\n", what);
    return 2;
}
