#pragma once
// The keys with which the X server itself would end a lock: XF86Ungrab (every grab
// released), XF86ClearGrab (the client that holds a grab killed) and Terminate_Server
// (the server, and the session with it, ended). Their XKB actions are taken out of the
// keyboard map for the lock's duration, taken out again whenever the map changes, and
// put back when the lock ends.
#include <X11/XKBlib.h>

#include <memory>
#include <vector>

namespace accessgate {

class ServerKeys {
  public:
    // Takes the actions out. Throws LockRefused with one line, naming the keyboard
    // option that binds them, when the server keeps one of them bound.
    static std::unique_ptr<ServerKeys> take_out(Display* display);
    // Puts back what was taken out.
    ~ServerKeys();
    ServerKeys(const ServerKeys&) = delete;
    ServerKeys& operator=(const ServerKeys&) = delete;

    // Acts on one event of the display: a changed keyboard map has its actions taken
    // out again.
    void handle(const XEvent& event);

    // Puts back what was taken out and is still out, on `display`.
    void put_back_on(Display* display) const;

  private:
    // One action taken out: where it was (the key and its place among the key's
    // symbols), the symbol there, and the action itself.
    struct TakenOut {
        KeyCode keycode;
        int index;
        KeySym symbol;
        XkbAction action;
    };

    ServerKeys(Display* display, int event_base);
    // Takes out every action of these kinds in the map now; returns the option that
    // binds one the server kept, or null.
    const char* take_out_now();
    // Whether `taken`'s place in `xkb` still shows its symbol and no action.
    static bool still_taken_out(XkbDescPtr xkb, const TakenOut& taken);
    static void on_connection_lost(Display* display, void* keys);

    Display* display_;
    int event_base_;
    std::vector<TakenOut> taken_out_;
};

}  // namespace accessgate
