/*
 * Writes to a terminal through a second, non-blocking open of the same device, or through the
 * caller's descriptor when no such open can be had. The constructor settles which one serves and
 * whether the destructor closes it. Both write methods pass write_waiting a callback that waits in
 * poll and returns false to give up: write_all waits without limit while watching a wake
 * descriptor, write_within stops at a deadline.
 */
#include "terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

#include "os/fd_output.h"
#include "os/interrupted.h"

namespace accessgate {

namespace {

// A new open of the same terminal as `fd`, non-blocking, or -1.
int reopen_non_blocking(int fd) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) {
        return -1;
    }
    // A new open has status flags of its own, whereas dup would share O_NONBLOCK with the
    // original. O_NOCTTY keeps the open from making this the controlling terminal.
    const int reopened = ::open(name, O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (reopened < 0) {
        return -1;
    }
    // The name could meanwhile stand for another terminal: only the same one will do.
    struct stat original {};
    struct stat opened {};
    if (fstat(fd, &original) != 0 || fstat(reopened, &opened) != 0 ||
        original.st_rdev != opened.st_rdev) {
        ::close(reopened);
        return -1;
    }
    return reopened;
}

// poll reports these three conditions even though the callers ask for POLLOUT alone.
bool gone(short revents) {
    return (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace

TerminalOutput::TerminalOutput(int fd) {
    fd_ = reopen_non_blocking(fd);
    owned_ = fd_ >= 0;
    if (!owned_) {
        // With owned_ false the destructor leaves this descriptor open, as it is still the
        // caller's.
        fd_ = fd;
    }
}

TerminalOutput::~TerminalOutput() {
    if (owned_) {
        ::close(fd_);
    }
}

bool TerminalOutput::write_all(std::string_view bytes, int wake_fd,
                               const std::function<void()>& on_wake) {
    return write_waiting(fd_, bytes, [&] {
        pollfd watch[2] = {{fd_, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
        if (retry_interrupted([&] { return ::poll(watch, 2, -1); }) < 0) {
            return false;
        }
        // A wake alone also returns true, so signals never end the write unless on_wake throws.
        if ((watch[1].revents & POLLIN) != 0) {
            on_wake();
        }
        return !gone(watch[0].revents);
    });
}

bool TerminalOutput::write_within(std::string_view bytes, int limit_ms) {
    using Clock = std::chrono::steady_clock;
    // Fixed once, so a terminal that takes a few bytes at a time does not extend the limit.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    return write_waiting(fd_, bytes, [&] {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd out{fd_, POLLOUT, 0};
        // The count is tested first because a negative timeout would make poll wait for ever. Less
        // than a millisecond left is cut to 0 and ends the wait.
        return left.count() > 0 && ::poll(&out, 1, static_cast<int>(left.count())) > 0 &&
               !gone(out.revents);
    });
}

}  // namespace accessgate
