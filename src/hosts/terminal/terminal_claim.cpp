/*
 * Gets the terminal, either by adopting one already taken or by taking it here, and holds the duty
 * to give it back. Both ways arm the emergency restore before the claim exists; release(), which
 * the destructor also calls, restores and disarms. An empty tty_ means that the duty has ended or
 * moved on, and tty() must not be called then.
 */
#include "terminal/terminal_claim.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/host_error.h"
#include "os/signals.h"
#include "terminal/terminal_found.h"

namespace accessgate {

std::optional<TerminalClaim> TerminalClaim::adopt() {
    const char* text = std::getenv(kTerminalFoundVariable);
    const std::optional<TerminalFound> found = decode_terminal_found(text);
    if (text != nullptr) {
        // Removed only after decoding, since `text` points into the environment.
        unsetenv(kTerminalFoundVariable);
    }
    if (!found || !still_as_taken(STDIN_FILENO, *found)) {
        return std::nullopt;
    }
    arm_emergency_restore(STDOUT_FILENO, STDIN_FILENO, found->settings, {});
    return TerminalClaim(TtyMode::found(STDIN_FILENO, found->settings), found->queued_bytes);
}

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
    const std::optional<TerminalFound> found = take_terminal_found(tty->fd());
    if (!found) {
        // Saved first, as disarming may change errno before the message is built.
        const int error = errno;
        disarm_emergency_restore();
        throw HostError(std::string("cannot set the terminal's mode: ") + std::strerror(error));
    }
    return TerminalClaim(*tty, found->queued_bytes);
}

TerminalClaim::~TerminalClaim() {
    release();
}

TerminalClaim::TerminalClaim(TerminalClaim&& other) noexcept
    : tty_(other.tty_), queued_bytes_(other.queued_bytes_) {
    // The source must end up empty, or its destructor would restore the terminal while the new
    // claim still holds it.
    other.tty_.reset();
}

void TerminalClaim::release() {
    if (tty_) {
        // Restoring comes before disarming, so a fatal signal in between still finds the restore
        // armed. A second call does nothing.
        tty_->restore();
        disarm_emergency_restore();
        tty_.reset();
    }
}

}  // namespace accessgate
