#include "os/signal_fd.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/host_error.h"
#include "os/interrupted.h"
#include "os/signals.h"

namespace accessgate {

SignalFd::SignalFd() : SignalFd(host_signal_set()) {}

SignalFd::SignalFd(const sigset_t& signals) {
    fd_ = signalfd(-1, &signals, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        throw HostError(std::string("cannot read signals: ") + std::strerror(errno));
    }
}

SignalFd::~SignalFd() {
    close(fd_);
}

std::optional<int> SignalFd::take() const {
    signalfd_siginfo info{};
    const ssize_t n = retry_interrupted([&] { return read(fd_, &info, sizeof info); });
    if (n == static_cast<ssize_t>(sizeof info)) {
        return static_cast<int>(info.ssi_signo);
    }
    return std::nullopt;
}

void SignalFd::discard_pending() const {
    while (take()) {
    }
}

}  // namespace accessgate
