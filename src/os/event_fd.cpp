#include "os/event_fd.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "os/host_error.h"

namespace accessgate {

EventFd::EventFd(const char* what) {
    fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd_ < 0) {
        throw HostError(std::string("cannot create ") + what + ": " + std::strerror(errno));
    }
}

EventFd::~EventFd() {
    close(fd_);
}

void EventFd::raise() const {
    const std::uint64_t one = 1;
    // Nothing to do about a failure: the counter is full, so the poller wakes anyway.
    [[maybe_unused]] const ssize_t n = write(fd_, &one, sizeof one);
}

void EventFd::clear() const {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = read(fd_, &count, sizeof count);
}

}  // namespace accessgate
