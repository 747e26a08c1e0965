/*
 * Runs a thread that polls two descriptors, one for signals and an eventfd, and pushes each signal
 * it takes as an SDL event. The destructor writes to the eventfd to end the loop, and closes it
 * only after the join because the thread polls it until then.
 */
#include "window/signal_relay.h"

#include <SDL_events.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "machine/host_error.h"

namespace accessgate {

SignalRelay::SignalRelay(Uint32 event_type) : event_type_(event_type) {
    quit_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (quit_fd_ < 0) {
        throw HostError(std::string("cannot create an event: ") + std::strerror(errno));
    }
    // Started last: run() polls quit_fd_, so it must be open by now.
    thread_ = std::thread([this] { run(); });
}

SignalRelay::~SignalRelay() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(quit_fd_, &one, sizeof one);
    thread_.join();
    close(quit_fd_);
}

void SignalRelay::run() {
    for (;;) {
        pollfd fds[2] = {{signals_.fd(), POLLIN, 0}, {quit_fd_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 && errno != EINTR) {
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        while (const auto signo = signals_.take()) {
            SDL_Event event{};
            event.type = event_type_;
            event.user.code = *signo;
            SDL_PushEvent(&event);
        }
    }
}

}  // namespace accessgate
