#pragma once
// Whether this session's screen can be locked through X at all. A Wayland session may
// run an X server (Xwayland) for its X clients, but grabs and windows there reach
// none of the session's own windows: locking it would only pretend to lock.
#include <functional>
#include <optional>
#include <string>

namespace accessgate {

using EnvironmentLookup = std::function<const char*(const char*)>;

// The reason the screen cannot be locked ("this is a Wayland session (...)"), or
// nullopt when the session is X11 as far as its environment tells.
std::optional<std::string> wayland_session(const EnvironmentLookup& getenv);

}  // namespace accessgate
