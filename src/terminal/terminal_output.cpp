#include "terminal/terminal_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>

namespace accessgate {

namespace {

// A new open of the same terminal as `fd`, non-blocking, or -1.
int reopen_non_blocking(int fd) {
    char name[256];
    if (ttyname_r(fd, name, sizeof name) != 0) {
        return -1;
    }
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

enum class Wrote { all, waits, gone };

// Writes what the descriptor takes now; `bytes` keeps what is left.
Wrote write_some(int fd, std::string_view& bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Wrote::waits;
        } else {
            return Wrote::gone;
        }
    }
    return Wrote::all;
}

bool gone(short revents) {
    return (revents & (POLLERR | POLLHUP | POLLNVAL)) != 0;
}

}  // namespace

TerminalOutput::TerminalOutput(int fd) {
    fd_ = reopen_non_blocking(fd);
    // False marks a borrowed descriptor, the caller's own, which the destructor must leave open.
    owned_ = fd_ >= 0;
    if (!owned_) {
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
    for (;;) {
        switch (write_some(fd_, bytes)) {
            case Wrote::all:
                return true;
            case Wrote::gone:
                return false;
            case Wrote::waits:
                break;
        }
        pollfd watch[2] = {{fd_, POLLOUT, 0}, {wake_fd, POLLIN, 0}};
        if (::poll(watch, 2, -1) < 0 && errno != EINTR) {
            return false;
        }
        if ((watch[1].revents & POLLIN) != 0) {
            on_wake();
        }
        if (gone(watch[0].revents)) {
            return false;
        }
    }
}

bool TerminalOutput::write_within(std::string_view bytes, int limit_ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit_ms);
    for (;;) {
        switch (write_some(fd_, bytes)) {
            case Wrote::all:
                return true;
            case Wrote::gone:
                return false;
            case Wrote::waits:
                break;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return false;
        }
        pollfd out{fd_, POLLOUT, 0};
        if (::poll(&out, 1, static_cast<int>(left.count())) <= 0 || gone(out.revents)) {
            return false;
        }
    }
}

}  // namespace accessgate
