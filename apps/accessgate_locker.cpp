// accessgate-locker: the X screen locked for the gate. This process holds the grabs
// and the cover and does nothing else; the gate runs as its child, drawing into the
// locker's window and getting its keys from the locker, and is started again whenever
// it ends other than with status 0 after the right password. Started by
// `accessgate --lock-screen` with the gate's path.
#include <unistd.h>

#include <climits>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "os/core_dumps.h"
#include "os/exit_status.h"
#include "os/host_error.h"
#include "screen_lock/locker.h"
#include "screen_lock/screen_lock.h"
#include "screen_lock/x_display.h"
#include "screen_lock_rules/session_check.h"

namespace {

int refuse(const std::string& reason) {
    std::fprintf(stderr, "accessgate: cannot lock the screen: %s\n", reason.c_str());
    return accessgate::exit_status::kStartupFailure;
}

// xss-lock --transfer-sleep-lock hands over the lock that holds off a suspend until the
// screen is locked: closing it lets the suspend go on.
void release_sleep_delay() {
    const char* fd = std::getenv("XSS_SLEEP_LOCK_FD");
    if (fd == nullptr) {
        return;
    }
    char* end = nullptr;
    const long number = std::strtol(fd, &end, 10);
    if (end != fd && *end == '\0' && number > STDERR_FILENO && number < INT_MAX) {
        close(static_cast<int>(number));
    }
}

}  // namespace

int main(int argc, char** argv) {
    using namespace accessgate;
    if (argc != 2) {
        std::fprintf(stderr,
                     "usage: accessgate-locker GATE (started by accessgate --lock-screen)\n");
        return accessgate::exit_status::kStartupFailure;
    }
    // No core file of the locker, and no debugger of the same user attached to it.
    forbid_core_dumps();
    if (const std::optional<std::string> reason = wayland_session(std::getenv)) {
        return refuse(*reason);
    }
    try {
        const LockerSignals signals;
        const DisplayConnection display = open_display();
        const std::unique_ptr<ScreenLock> lock = ScreenLock::take(display.get());
        release_sleep_delay();
        return run_locked(display.get(), *lock, argv[1], signals);
    } catch (const LockRefused& refusal) {
        return refuse(refusal.what());
    } catch (const std::system_error& error) {
        return refuse(error.what());
    } catch (const HostError& error) {
        return refuse(error.what());
    }
}
