#pragma once
// System calls that a signal may interrupt before they did anything.
#include <cerrno>

namespace accessgate {

// Makes `call` again while it fails with EINTR; returns its first other result, with
// errno as that call left it.
template <typename Call>
auto retry_interrupted(Call call) {
    for (;;) {
        const auto result = call();
        if (!(result < 0 && errno == EINTR)) {
            return result;
        }
    }
}

}  // namespace accessgate
