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
//   x11_intruder break-grabs [TEXT]
//                                puts XF86Ungrab's action back on its key, presses
//                                Ctrl+Alt and that key, then types TEXT and Return
//                                (XTEST), all in one stream of requests: the moment a
//                                client of the session has before a locker takes the
//                                action out again. Status 2 when no key has XF86Ungrab
//   x11_intruder kill-client ID  XKillClient on the client that made window ID
//
// DISPLAY names the server.
#include <X11/XF86keysym.h>
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>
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

void press(Display* display, KeySym symbol, bool down) {
    XTestFakeKeyEvent(display, XKeysymToKeycode(display, symbol), down ? True : False, CurrentTime);
}

// One character of TEXT (ASCII) typed, with Shift where its key's first level lacks it.
void type_character(Display* display, char character) {
    const KeySym symbol = character == ' ' ? XK_space : static_cast<KeySym>(character);
    const KeyCode code = XKeysymToKeycode(display, symbol);
    const bool shifted = XkbKeycodeToKeysym(display, code, 0, 0) != symbol;
    if (shifted) {
        press(display, XK_Shift_L, true);
    }
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    if (shifted) {
        press(display, XK_Shift_L, false);
    }
}

int break_grabs(Display* display, const char* text) {
    XkbDescPtr xkb = XkbGetMap(display, XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd);
    if (xkb == nullptr) {
        return 2;
    }
    int ungrab_key = 0;
    for (int code = xkb->min_key_code; code <= xkb->max_key_code && ungrab_key == 0; ++code) {
        for (int i = 0; XkbKeyHasActions(xkb, code) && i < XkbKeyNumSyms(xkb, code); ++i) {
            if (XkbKeySymsPtr(xkb, code)[i] == XF86XK_Ungrab) {
                XkbAction& action = XkbKeyActionsPtr(xkb, code)[i];
                action = XkbAction{};
                action.type = XkbSA_XFree86Private;
                std::memcpy(action.any.data, "Ungrab", 6);
                ungrab_key = code;
            }
        }
    }
    if (ungrab_key == 0) {
        XkbFreeKeyboard(xkb, 0, True);
        return 2;
    }
    XkbMapChangesRec changes{};
    changes.changed = XkbKeyActionsMask;
    changes.first_key_act = static_cast<unsigned char>(ungrab_key);
    changes.num_key_acts = 1;
    XkbChangeMap(display, xkb, &changes);
    press(display, XK_Control_L, true);
    press(display, XK_Alt_L, true);
    XTestFakeKeyEvent(display, static_cast<unsigned>(ungrab_key), True, CurrentTime);
    XTestFakeKeyEvent(display, static_cast<unsigned>(ungrab_key), False, CurrentTime);
    press(display, XK_Alt_L, false);
    press(display, XK_Control_L, false);
    if (text != nullptr) {
        for (const char* c = text; *c != '\0'; ++c) {
            type_character(display, *c);
        }
        press(display, XK_Return, true);
        press(display, XK_Return, false);
    }
    XSync(display, False);
    XkbFreeKeyboard(xkb, 0, True);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: x11_intruder grab-keyboard | grab-pointer | hold-keyboard | "
                     "map-above | pointer | actions | event-masks ID | break-grabs [TEXT] | "
                     "kill-client ID\n");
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
    if (std::strcmp(what, "break-grabs") == 0) {
        const int status = break_grabs(display, argc > 2 ? argv[2] : nullptr);
        XCloseDisplay(display);
        return status;
    }
    if (std::strcmp(what, "kill-client") == 0 && argc > 2) {
        XKillClient(display, std::strtoul(argv[2], nullptr, 0));
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    if (std::strcmp(what, "map-above") == 0) {
        map_above(display);
        stay(display);
    }
    std::fprintf(stderr, "x11_intruder: unknown action %s\n", what);
    return 2;
}
