#include "os/signal_thread.h"

#include <poll.h>

#include <cerrno>
#include <utility>

#include "os/interrupted.h"

namespace accessgate {

SignalThread::SignalThread(std::function<void(int)> on_signal)
    : on_signal_(std::move(on_signal)), thread_([this] { run(); }) {}

SignalThread::~SignalThread() {
    quit_.raise();
    thread_.join();
}

void SignalThread::run() {
    for (;;) {
        pollfd fds[2] = {{signals_.fd(), POLLIN, 0}, {quit_.fd(), POLLIN, 0}};
        if (retry_interrupted([&] { return poll(fds, 2, -1); }) < 0) {
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        while (const auto signo = signals_.take()) {
            on_signal_(*signo);
        }
    }
}

}  // namespace accessgate
