#include "screen_lock/screen_lock.h"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <time.h>

#include <cstdio>
#include <string>

#include "screen_lock/x_display.h"
#include "screen_lock/x_outputs.h"

namespace accessgate {

namespace {

// Another client's grab (a menu held open, a drag) usually ends within moments; one
// held for longer means the screen cannot be locked.
constexpr int kGrabAttempts = 50;
constexpr long kGrabRetryNs = 20'000'000;  // 50 tries 20 ms apart: about a second

constexpr long kPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
// At most this many times a second the focus is taken back from whoever moved it.
constexpr std::chrono::seconds kFocusTurn{1};
constexpr int kFocusTakesPerTurn = 10;
// The cover's own events: keys and buttons that come to it while no grab holds them,
// the focus leaving it, the pointer entering it when a pointer grab ends, and what
// keeps it on top.
constexpr long kCoverEvents = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                              EnterWindowMask | FocusChangeMask | VisibilityChangeMask |
                              StructureNotifyMask;

const char* grab_refusal(int status) {
    switch (status) {
        case AlreadyGrabbed:
            return "another program holds it";
        case GrabFrozen:
            return "another program has frozen it";
        case GrabNotViewable:
            return "the screen is not viewable";
        default:
            return "the X server refused";
    }
}

void pause_before_retry() {
    const timespec pause{0, kGrabRetryNs};
    nanosleep(&pause, nullptr);
}

}  // namespace

std::unique_ptr<ScreenLock> ScreenLock::take(Display* display) {
    std::unique_ptr<ScreenLock> lock(new ScreenLock(display));
    lock->server_keys_ = ServerKeys::take_out(display);
    lock->grab_input();
    lock->read_modifier_map();
    lock->cover();
    return lock;
}

ScreenLock::ScreenLock(Display* display) : display_(display), root_(DefaultRootWindow(display)) {
    // A cursor of one transparent dot: the pointer is hidden over the cover and,
    // through the pointer grab, everywhere else.
    char nothing = 0;
    const Pixmap dot = XCreateBitmapFromData(display_, root_, &nothing, 1, 1);
    XColor black{};
    blank_cursor_ = XCreatePixmapCursor(display_, dot, dot, &black, &black, 0, 0);
    XFreePixmap(display_, dot);
}

ScreenLock::~ScreenLock() {
    if (cover_ != 0) {
        XDestroyWindow(display_, cover_);
    }
    if (pointer_grabbed_) {
        XUngrabPointer(display_, CurrentTime);
    }
    if (keyboard_grabbed_) {
        XUngrabKeyboard(display_, CurrentTime);
    }
    XFreeCursor(display_, blank_cursor_);
    XSync(display_, False);
}

void ScreenLock::try_grabs(int& keyboard, int& pointer) {
    if (!keyboard_grabbed_) {
        // Not owner_events: every key goes to the locker, none to any window of its own
        // or of anyone else.
        keyboard = XGrabKeyboard(display_, root_, False, GrabModeAsync, GrabModeAsync, CurrentTime);
        keyboard_grabbed_ = keyboard == GrabSuccess;
    }
    if (!pointer_grabbed_) {
        pointer = XGrabPointer(display_, root_, False, kPointerEvents, GrabModeAsync, GrabModeAsync,
                               None, blank_cursor_, CurrentTime);
        pointer_grabbed_ = pointer == GrabSuccess;
    }
}

void ScreenLock::grab_input() {
    int keyboard = GrabSuccess;
    int pointer = GrabSuccess;
    for (int attempt = 0; attempt < kGrabAttempts; ++attempt) {
        if (attempt > 0) {
            pause_before_retry();
        }
        try_grabs(keyboard, pointer);
        if (grabs_held()) {
            return;
        }
    }
    if (!keyboard_grabbed_) {
        throw LockRefused(std::string("cannot grab the keyboard: ") + grab_refusal(keyboard));
    }
    throw LockRefused(std::string("cannot grab the pointer: ") + grab_refusal(pointer));
}

void ScreenLock::grabs_broken(const char* what) {
    std::fprintf(stderr, "accessgate: the grabs were broken (%s); taking them back\n", what);
    broken_at_ = std::chrono::steady_clock::now();
    // Both are taken again: the server's break ends every grab, and a grab still held
    // is only renewed. Events the break sent before these requests are its own.
    broken_serial_ = NextRequest(display_);
    keyboard_grabbed_ = false;
    pointer_grabbed_ = false;
    keep_grabs();
}

void ScreenLock::keep_grabs() {
    int keyboard = GrabSuccess;
    int pointer = GrabSuccess;
    try_grabs(keyboard, pointer);
    if (!grabs_held()) {
        return;
    }
    const std::chrono::duration<double, std::milli> gap =
        std::chrono::steady_clock::now() - broken_at_;
    std::fprintf(stderr, "accessgate: the grabs are held again after %.3f ms\n", gap.count());
    take_focus();
    XRaiseWindow(display_, cover_);
}

// The focus on the cover: keys that no grab takes (in the moment after a grab was
// broken) come to the locker, not to the window that had the focus.
void ScreenLock::take_focus() {
    XSetInputFocus(display_, cover_, RevertToPointerRoot, CurrentTime);
}

void ScreenLock::read_modifier_map() {
    num_lock_mask_ = 0;
    alt_mask_ = 0;
    XModifierKeymap* map = XGetModifierMapping(display_);
    if (map == nullptr) {
        return;
    }
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code == 0) {
                continue;
            }
            const KeySym sym = XkbKeycodeToKeysym(display_, code, 0, 0);
            if (sym == XK_Num_Lock) {
                num_lock_mask_ |= 1U << modifier;
            } else if (sym == XK_Alt_L || sym == XK_Alt_R || sym == XK_Meta_L) {
                alt_mask_ |= 1U << modifier;
            }
        }
    }
    XFreeModifiermap(map);
}

void ScreenLock::cover() {
    XWindowAttributes root{};
    XGetWindowAttributes(display_, root_, &root);
    const unsigned long black = BlackPixel(display_, DefaultScreen(display_));
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = black;
    attributes.cursor = blank_cursor_;
    attributes.event_mask = kCoverEvents;
    cover_ = XCreateWindow(display_, root_, 0, 0, static_cast<unsigned>(root.width),
                           static_cast<unsigned>(root.height), 0, CopyFromParent, InputOutput,
                           CopyFromParent,
                           CWOverrideRedirect | CWBackPixel | CWCursor | CWEventMask, &attributes);
    XStoreName(display_, cover_, "accessgate lock");
    const std::vector<OutputArea> outputs = query_outputs(display_, root_);
    picture_area_ = picture_area(outputs, root.width, root.height);
    picture_ = XCreateSimpleWindow(display_, cover_, picture_area_.x, picture_area_.y,
                                   static_cast<unsigned>(picture_area_.width),
                                   static_cast<unsigned>(picture_area_.height), 0, black, black);
    XMapWindow(display_, picture_);
    // Told of every window mapped, moved or restacked at the top level, of the root's
    // own size, and of the focus events that a grab's end sends.
    XSelectInput(display_, root_, SubstructureNotifyMask | StructureNotifyMask | FocusChangeMask);
    // And of a monitor added, moved or made primary, which may leave the root's size.
    randr_event_base_ = watch_outputs(display_, root_);
    XMapRaised(display_, cover_);
    XSync(display_, False);
    take_focus();
    XSync(display_, False);
}

void ScreenLock::fit_to_root() {
    XWindowAttributes root{};
    XGetWindowAttributes(display_, root_, &root);
    XMoveResizeWindow(display_, cover_, 0, 0, static_cast<unsigned>(root.width),
                      static_cast<unsigned>(root.height));
    const std::vector<OutputArea> outputs = query_outputs(display_, root_);
    const OutputArea area = picture_area(outputs, root.width, root.height);
    if (area != picture_area_) {
        picture_area_ = area;
        XMoveResizeWindow(display_, picture_, area.x, area.y, static_cast<unsigned>(area.width),
                          static_cast<unsigned>(area.height));
    }
    XRaiseWindow(display_, cover_);
}

void ScreenLock::clear_picture() {
    XClearWindow(display_, picture_);
    XFlush(display_);
}

std::uint8_t ScreenLock::modifiers_of(unsigned int state) const {
    std::uint8_t bits = 0;
    if ((state & ShiftMask) != 0) {
        bits |= LockedKey::shift;
    }
    if ((state & ControlMask) != 0) {
        bits |= LockedKey::ctrl;
    }
    if ((state & alt_mask_) != 0) {
        bits |= LockedKey::alt;
    }
    if ((state & LockMask) != 0) {
        bits |= LockedKey::caps_lock;
    }
    if ((state & num_lock_mask_) != 0) {
        bits |= LockedKey::num_lock;
    }
    return bits;
}

void ScreenLock::take_back_focus(const XFocusChangeEvent& focus) {
    if (focus.mode == NotifyUngrab) {
        // A grab of the locker's ended without its asking (the server's XF86Ungrab); one
        // that ended before the locker grabbed again is already answered.
        if (focus.serial >= broken_serial_) {
            grabs_broken("the keyboard's grab ended");
        }
        return;
    }
    if (focus.type != FocusOut || focus.window != cover_ || focus.mode == NotifyGrab ||
        focus.detail == NotifyInferior || focus.detail == NotifyPointer) {
        return;
    }
    // A window manager that gives the focus away again each time is not fought without
    // end: the grabs hold the keys anyway, the focus matters only in a grab's gap.
    const auto now = std::chrono::steady_clock::now();
    if (now - focus_turn_ > kFocusTurn) {
        focus_turn_ = now;
        focus_takes_ = 0;
    }
    if (++focus_takes_ <= kFocusTakesPerTurn) {
        take_focus();
    }
}

std::optional<LockedKey> ScreenLock::handle(const XEvent& event) {
    server_keys_->handle(event);
    if (outputs_changed(event, randr_event_base_)) {
        fit_to_root();
        return std::nullopt;
    }
    switch (event.type) {
        case KeyPress:
        case KeyRelease:
            return LockedKey{event.type == KeyPress, static_cast<std::uint8_t>(event.xkey.keycode),
                             modifiers_of(event.xkey.state)};
        case MapNotify:
            if (event.xmap.window != cover_ && event.xmap.event == root_) {
                XRaiseWindow(display_, cover_);
            }
            break;
        case ConfigureNotify:
            if (event.xconfigure.window == root_) {
                fit_to_root();
            } else if (event.xconfigure.window != cover_ && event.xconfigure.event == root_) {
                XRaiseWindow(display_, cover_);
            }
            break;
        case UnmapNotify:
            if (event.xunmap.window == cover_) {
                XMapRaised(display_, cover_);
            }
            break;
        case FocusIn:
        case FocusOut:
            take_back_focus(event.xfocus);
            break;
        case EnterNotify:
        case LeaveNotify:
            if (event.xcrossing.mode == NotifyUngrab && event.xcrossing.serial >= broken_serial_) {
                grabs_broken("the pointer's grab ended");
            }
            break;
        case VisibilityNotify:
            if (event.xvisibility.window == cover_ &&
                event.xvisibility.state != VisibilityUnobscured) {
                XRaiseWindow(display_, cover_);
            }
            break;
        case MappingNotify:
            XRefreshKeyboardMapping(const_cast<XMappingEvent*>(&event.xmapping));
            read_modifier_map();
            break;
        default:
            break;
    }
    return std::nullopt;
}

}  // namespace accessgate
