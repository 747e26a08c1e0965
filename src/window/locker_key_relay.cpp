/*
 * Turns fixed-size key records read from a descriptor into SDL user events, on a thread of its
 * own. run() gathers bytes into a whole record, decodes it and hands the result to post(); the
 * destructor ends the thread through quit_.
 */
#include "window/locker_key_relay.h"

#include <SDL_events.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "screen_lock/locked_key.h"

namespace accessgate {

// The thread starts during construction, so members that run() uses must be declared before
// thread_.
LockerKeyRelay::LockerKeyRelay(int keys_fd, Uint32 event_type, std::function<void()> after_post)
    : keys_fd_(keys_fd),
      event_type_(event_type),
      after_post_(std::move(after_post)),
      thread_([this] { run(); }) {}

LockerKeyRelay::~LockerKeyRelay() {
    quit_.raise();
    thread_.join();
}

void LockerKeyRelay::post(int code, std::uintptr_t data1, std::uintptr_t data2) {
    SDL_Event event{};
    event.type = event_type_;
    event.user.code = code;
    event.user.data1 = reinterpret_cast<void*>(data1);
    event.user.data2 = reinterpret_cast<void*>(data2);
    SDL_PushEvent(&event);
    // Called on the relay's thread, after the push.
    if (after_post_) {
        after_post_();
    }
}

void LockerKeyRelay::run() {
    LockedKeyRecord record{};
    std::size_t have = 0;
    for (;;) {
        pollfd fds[2] = {{keys_fd_, POLLIN, 0}, {quit_.fd(), POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        // Tested before reading, so a stop drops keys still unread.
        if ((fds[1].revents & POLLIN) != 0) {
            return;
        }
        const ssize_t n = read(keys_fd_, record.data() + have, record.size() - have);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        // End of file or another error: a partial record is dropped and kLockerGone is the last
        // event posted.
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
