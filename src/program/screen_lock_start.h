#pragma once
// accessgate --lock-screen: the screen locker started in this program's place, once
// what the gate it runs needs has been checked, so that a gate that could not start
// never leaves a locked screen that nothing can unlock.
#include <string>

#include "window/window_host.h"

namespace accessgate {

// The session refused for a lock (Wayland), as the start-up failure's message; empty
// when it may be locked.
std::string lock_screen_refusal();

// Checks the window's font, then runs the locker (accessgate-locker, beside this
// program) in this process with this program as its gate. Returns only when either
// fails, with the start-up failure's message.
std::string start_lock_screen(const WindowHostOptions& window);

}  // namespace accessgate
