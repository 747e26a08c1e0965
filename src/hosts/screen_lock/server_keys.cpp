#include "screen_lock/server_keys.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "screen_lock/x_display.h"

namespace accessgate {

namespace {

struct KeyboardMapFree {
    void operator()(XkbDescPtr xkb) const { XkbFreeKeyboard(xkb, 0, True); }
};
using KeyboardMap = std::unique_ptr<XkbDescRec, KeyboardMapFree>;

KeyboardMap read_map(Display* display) {
    return KeyboardMap(XkbGetMap(display, XkbKeySymsMask | XkbKeyActionsMask, XkbUseCoreKbd));
}

bool private_action(const XkbAction& action, const char* name) {
    return action.type == XkbSA_XFree86Private &&
           std::memcmp(action.any.data, name, std::strlen(name)) == 0;
}

// XF86Ungrab, XF86ClearGrab, Terminate_Server.
bool ends_lock(const XkbAction& action) {
    return private_action(action, "Ungrab") || private_action(action, "ClsGrb") ||
           action.type == XkbSA_Terminate;
}

// The keyboard option that binds such an action, for the line that refuses the lock.
const char* option_binding(const XkbAction& action) {
    return action.type == XkbSA_Terminate ? "terminate:ctrl_alt_bksp" : "grab:break_actions";
}

// Calls visit(keycode, index, symbol, action) for every action of every key that has
// actions.
template <typename Visit>
void for_each_action(XkbDescPtr xkb, Visit visit) {
    for (int code = xkb->min_key_code; code <= xkb->max_key_code; ++code) {
        if (!XkbKeyHasActions(xkb, code)) {
            continue;
        }
        XkbAction* actions = XkbKeyActionsPtr(xkb, code);
        const KeySym* symbols = XkbKeySymsPtr(xkb, code);
        const int count = XkbKeyNumSyms(xkb, code);
        for (int i = 0; i < count; ++i) {
            visit(static_cast<KeyCode>(code), i, symbols[i], actions[i]);
        }
    }
}

// The keys first..last whose actions changed in `xkb`, sent to the server.
class ChangedKeys {
  public:
    void add(KeyCode code) {
        first_ = std::min(first_, static_cast<int>(code));
        last_ = std::max(last_, static_cast<int>(code));
    }
    void send(Display* display, XkbDescPtr xkb) const {
        if (last_ < first_) {
            return;
        }
        XkbMapChangesRec changes{};
        changes.changed = XkbKeyActionsMask;
        changes.first_key_act = static_cast<unsigned char>(first_);
        changes.num_key_acts = static_cast<unsigned char>(last_ - first_ + 1);
        XkbChangeMap(display, xkb, &changes);
        XSync(display, False);
    }

  private:
    int first_ = INT_MAX;
    int last_ = -1;
};

}  // namespace

std::unique_ptr<ServerKeys> ServerKeys::take_out(Display* display) {
    int opcode = 0;
    int event_base = -1;
    int error_base = 0;
    int major = XkbMajorVersion;
    int minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &event_base, &error_base, &major, &minor)) {
        // A server without XKB binds no actions to keys.
        event_base = -1;
    }
    std::unique_ptr<ServerKeys> keys(new ServerKeys(display, event_base));
    if (event_base < 0) {
        return keys;
    }
    const unsigned int events = XkbMapNotifyMask | XkbNewKeyboardNotifyMask;
    XkbSelectEvents(display, XkbUseCoreKbd, events, events);
    if (const char* option = keys->take_out_now()) {
        throw LockRefused(std::string("the keyboard option ") + option +
                          " binds a key that would end the lock, and the X server keeps it");
    }
    XSetIOErrorExitHandler(display, on_connection_lost, keys.get());
    return keys;
}

ServerKeys::ServerKeys(Display* display, int event_base)
    : display_(display), event_base_(event_base) {}

ServerKeys::~ServerKeys() {
    // From here on a lost connection ends the process as Xlib's own handler does.
    XSetIOErrorExitHandler(
        display_, [](Display*, void*) { std::exit(1); }, nullptr);
    put_back_on(display_);
}

bool ServerKeys::still_taken_out(XkbDescPtr xkb, const TakenOut& taken) {
    if (taken.keycode < xkb->min_key_code || taken.keycode > xkb->max_key_code ||
        !XkbKeyHasActions(xkb, taken.keycode) || taken.index >= XkbKeyNumSyms(xkb, taken.keycode)) {
        return false;
    }
    return XkbKeySymsPtr(xkb, taken.keycode)[taken.index] == taken.symbol &&
           XkbKeyActionsPtr(xkb, taken.keycode)[taken.index].type == XkbSA_NoAction;
}

const char* ServerKeys::take_out_now() {
    KeyboardMap xkb = read_map(display_);
    if (!xkb) {
        return nullptr;
    }
    // A place that no longer shows its symbol, or has an action again, belongs to a map
    // loaded since: what was taken out there is not put back.
    std::erase_if(taken_out_,
                  [&xkb](const TakenOut& taken) { return !still_taken_out(xkb.get(), taken); });
    ChangedKeys changed;
    for_each_action(xkb.get(), [&](KeyCode code, int index, KeySym symbol, XkbAction& action) {
        if (ends_lock(action)) {
            taken_out_.push_back({code, index, symbol, action});
            action = XkbAction{};
            action.type = XkbSA_NoAction;
            changed.add(code);
        }
    });
    changed.send(display_, xkb.get());
    // What the server kept, read back.
    const char* kept = nullptr;
    if (KeyboardMap after = read_map(display_)) {
        for_each_action(after.get(), [&kept](KeyCode, int, KeySym, const XkbAction& action) {
            if (ends_lock(action) && kept == nullptr) {
                kept = option_binding(action);
            }
        });
    }
    return kept;
}

void ServerKeys::handle(const XEvent& event) {
    const bool map_changed =
        event.type == MappingNotify ||
        (event_base_ >= 0 && event.type == event_base_ &&
         (reinterpret_cast<const XkbEvent&>(event).any.xkb_type == XkbMapNotify ||
          reinterpret_cast<const XkbEvent&>(event).any.xkb_type == XkbNewKeyboardNotify));
    if (!map_changed || event_base_ < 0) {
        return;
    }
    if (const char* option = take_out_now()) {
        std::fprintf(stderr,
                     "accessgate: the keyboard map changed, and the X server keeps a key of %s "
                     "bound\n",
                     option);
    }
}

void ServerKeys::put_back_on(Display* display) const {
    if (taken_out_.empty()) {
        return;
    }
    KeyboardMap xkb = read_map(display);
    if (!xkb) {
        return;
    }
    ChangedKeys changed;
    for (const TakenOut& taken : taken_out_) {
        if (still_taken_out(xkb.get(), taken)) {
            XkbKeyActionsPtr(xkb.get(), taken.keycode)[taken.index] = taken.action;
            changed.add(taken.keycode);
        }
    }
    changed.send(display, xkb.get());
}

void ServerKeys::on_connection_lost(Display* display, void* keys) {
    // Xlib ends the process here; on a connection of its own (the server may still
    // run, the locker's client killed by another) the keys are put back first.
    if (Display* again = XOpenDisplay(DisplayString(display))) {
        static_cast<const ServerKeys*>(keys)->put_back_on(again);
        XCloseDisplay(again);
    }
    std::exit(1);
}

}  // namespace accessgate
