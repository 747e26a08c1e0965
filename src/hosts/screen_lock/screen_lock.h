#pragma once
// The X screen locked: the keyboard and the pointer grabbed on the root window first,
// then one override-redirect window over the whole root (every monitor), raised again
// whenever another window is mapped, moved or stacked, and mapped again if anything
// unmaps it; the pointer hidden; a child window on the primary monitor for the gate's
// picture. The grabs send every key to the locker, wherever the focus is; the X server
// takes passive grabs (a window manager's shortcuts) only while no client holds an
// active one. A grab the server breaks (its XF86Ungrab key) is taken back at once, and
// the input focus stays on the cover, so that a key in the gap between the break and
// the new grab comes to the locker too.
#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>

#include "screen_lock/server_keys.h"
#include "screen_lock_rules/locked_key.h"
#include "screen_lock_rules/output_areas.h"

namespace accessgate {

class ScreenLock {
  public:
    // Takes the server's own lock-ending keys out of the keyboard map, grabs (retrying
    // for about a second while another client holds a grab), then covers the screen.
    // Throws LockRefused with one line, before anything is shown, when a key cannot be
    // taken out or a grab cannot be had.
    static std::unique_ptr<ScreenLock> take(Display* display);
    // Releases the grabs, removes the cover, and puts the keys back.
    ~ScreenLock();
    ScreenLock(const ScreenLock&) = delete;
    ScreenLock& operator=(const ScreenLock&) = delete;

    // The window the gate draws into.
    Window picture_window() const { return picture_; }
    // Black again, for the time between one gate and the next.
    void clear_picture();
    // Acts on one event of the display: keeps the cover on top and sized to the root,
    // the grabs and the focus held, and turns a key event into the key for the gate.
    std::optional<LockedKey> handle(const XEvent& event);
    // Whether both grabs are held; while not, the loop calls keep_grabs at every turn.
    bool grabs_held() const { return keyboard_grabbed_ && pointer_grabbed_; }
    // One more try for a grab that was lost; logs when both are held again.
    void keep_grabs();

  private:
    explicit ScreenLock(Display* display);
    void grab_input();
    // One XGrabKeyboard and one XGrabPointer for those not held; the statuses of the
    // last tries in `keyboard` and `pointer`.
    void try_grabs(int& keyboard, int& pointer);
    void grabs_broken(const char* what);
    void take_focus();
    void take_back_focus(const XFocusChangeEvent& focus);
    void cover();
    void fit_to_root();
    void read_modifier_map();
    std::uint8_t modifiers_of(unsigned int state) const;

    Display* display_;
    // First, so that it is the last to go: the keys come back once the lock is gone.
    std::unique_ptr<ServerKeys> server_keys_;
    Window root_;
    Cursor blank_cursor_ = 0;
    bool keyboard_grabbed_ = false;
    bool pointer_grabbed_ = false;
    // When the grabs were found broken, for the log line of their return.
    std::chrono::steady_clock::time_point broken_at_;
    // The first request after the last break: the events of that break came before it.
    unsigned long broken_serial_ = 0;
    // The focus taken back this many times since the start of the current second.
    std::chrono::steady_clock::time_point focus_turn_;
    int focus_takes_ = 0;
    Window cover_ = 0;
    Window picture_ = 0;
    OutputArea picture_area_;
    int randr_event_base_ = -1;
    // The modifier bits that Num Lock and Alt set in this server's map.
    unsigned int num_lock_mask_ = 0;
    unsigned int alt_mask_ = 0;
};

}  // namespace accessgate
