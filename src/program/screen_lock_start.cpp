#include "program/screen_lock_start.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "os/host_error.h"
#include "screen_lock_rules/session_check.h"
#include "window/vga_font.h"

namespace accessgate {

namespace {

// The screen locker, in the gate's own folder.
constexpr const char* kLockerName = "accessgate-locker";

}  // namespace

std::string lock_screen_refusal() {
    if (const std::optional<std::string> reason = wayland_session(std::getenv)) {
        return "cannot lock the screen: " + *reason;
    }
    return {};
}

std::string start_lock_screen(const WindowHostOptions& window) {
    try {
        VgaFont::load(window.font);
    } catch (const HostError& error) {
        return error.what();
    }
    char gate[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", gate, sizeof gate - 1);
    if (length <= 0) {
        return std::string("cannot start the screen locker: ") + std::strerror(errno);
    }
    gate[length] = '\0';
    std::string locker(gate);
    locker.replace(locker.rfind('/') + 1, std::string::npos, kLockerName);
    char* const argv[] = {const_cast<char*>(kLockerName), gate, nullptr};
    execv(locker.c_str(), argv);
    return "cannot start the screen locker " + locker + ": " + std::strerror(errno);
}

}  // namespace accessgate
