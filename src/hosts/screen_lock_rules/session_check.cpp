#include "screen_lock_rules/session_check.h"

#include <string_view>

namespace accessgate {

std::optional<std::string> wayland_session(const EnvironmentLookup& getenv) {
    const char* display = getenv("WAYLAND_DISPLAY");
    if (display != nullptr && *display != '\0') {
        return std::string(
            "this is a Wayland session (WAYLAND_DISPLAY is set), and its X "
            "server cannot lock a Wayland desktop");
    }
    const char* type = getenv("XDG_SESSION_TYPE");
    if (type != nullptr && std::string_view(type) == "wayland") {
        return std::string(
            "this is a Wayland session (XDG_SESSION_TYPE=wayland), and its X "
            "server cannot lock a Wayland desktop");
    }
    return std::nullopt;
}

}  // namespace accessgate
