#include "terminal/terminal_claim.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/host_error.h"
#include "os/signals.h"

namespace accessgate {

TerminalClaim TerminalClaim::take() {
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
        throw HostError("standard input and output must be a terminal");
    }
    const std::optional<TtyMode> tty = TtyMode::capture(STDIN_FILENO);
    if (!tty) {
        throw HostError(std::string("cannot read the terminal's settings: ") +
                        std::strerror(errno));
    }
    // Armed first: a fatal signal between the two calls finds nothing to undo but the
    // settings themselves.
    arm_emergency_restore(STDOUT_FILENO, tty->fd(), tty->saved(), {});
    if (!tty->enter_raw()) {
        const int error = errno;
        disarm_emergency_restore();
        throw HostError(std::string("cannot set the terminal's mode: ") + std::strerror(error));
    }
    return TerminalClaim(*tty);
}

TerminalClaim::~TerminalClaim() {
    release();
}

TerminalClaim::TerminalClaim(TerminalClaim&& other) noexcept : tty_(other.tty_) {
    other.tty_.reset();
}

void TerminalClaim::release() {
    if (tty_) {
        // Restored before disarming, so a fatal signal in between is still covered.
        tty_->restore();
        disarm_emergency_restore();
        tty_.reset();
    }
}

}  // namespace accessgate
