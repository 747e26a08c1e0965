#include "window/screen_lock_key_relay.h"

#include <SDL_events.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "os/interrupted.h"
#include "screen_lock_rules/locked_key.h"

namespace accessgate {

ScreenLockKeyRelay::ScreenLockKeyRelay(int keys_fd, Uint32 event_type,
                                       std::function<void()> after_post)
    : keys_fd_(keys_fd),
      event_type_(event_type),
      after_post_(std::move(after_post)),
      thread_([this] { run(); }) {}

ScreenLockKeyRelay::~ScreenLockKeyRelay() {
    quit_.raise();
    thread_.join();
}

void ScreenLockKeyRelay::post(int code, std::uintptr_t data1, std::uintptr_t data2) {
    SDL_Event event{};
    event.type = event_type_;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(data1);
    event.user.data2 = reinterpret_cast<void*>(data2);
    SDL_PushEvent(&event);
    if (after_post_) {
        after_post_();
    }
}

void ScreenLockKeyRelay::run() {
    LockedKeyRecord record{};
    std::size_t have = 0;
    for (;;) {
        pollfd fds[2] = {{keys_fd_, POLLIN, 0}, {quit_.fd(), POLLIN, 0}};
        if (retry_interrupted([&] { return poll(fds, 2, -1); }) < 0) {
            return;
        }
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        const ssize_t n = retry_interrupted(
            [&] { return read(keys_fd_, record.data() + have, record.size() - have); });
        if (n < 0 && errno == EAGAIN) {
            continue;
        }
        if (n <= 0) {
            post(kLockerGone);
            return;
        }
        have += static_cast<std::size_t>(n);
        if (have < record.size()) {
            continue;
        }
        have = 0;
        if (const auto key = decode_locked_key(record)) {
            post(key->pressed ? 1 : 0, key->keycode, key->modifiers);
        }
    }
}

}  // namespace accessgate
