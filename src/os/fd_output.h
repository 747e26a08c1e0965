#pragma once
// Writing a buffer to a file descriptor.
#include <string_view>

namespace accessgate {

enum class Wrote { all, waits, gone };

// Writes what `fd` takes now, going on after interruptions; `bytes` keeps what is left.
// `waits` when a non-blocking descriptor is full; `gone`, with errno set, when it takes
// no more.
Wrote write_some(int fd, std::string_view& bytes);

// Writes all of `bytes`, calling `wait` whenever `fd` takes no more for now; false when
// the descriptor is gone or `wait` gives up.
template <typename Wait>
bool write_waiting(int fd, std::string_view bytes, Wait wait) {
    for (;;) {
        switch (write_some(fd, bytes)) {
            case Wrote::all:
                return true;
            case Wrote::gone:
                return false;
            case Wrote::waits:
                break;
        }
        if (!wait()) {
            return false;
        }
    }
}

// Writes all of `bytes` to `fd`, waiting out a full non-blocking descriptor. False, with
// errno set, when the descriptor takes no more.
bool write_fully(int fd, std::string_view bytes);

}  // namespace accessgate
