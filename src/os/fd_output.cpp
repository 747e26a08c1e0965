/*
 * Writes bytes until none are left, the descriptor is full or it fails; write_fully waits in poll
 * for room between tries.
 */
#include "os/fd_output.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "os/interrupted.h"

namespace accessgate {

Wrote write_some(int fd, std::string_view& bytes) {
    while (!bytes.empty()) {
        const ssize_t n =
            retry_interrupted([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (n > 0) {
            // After a partial write the view starts at the first byte not taken: 4 of 10 written
            // leaves the last 6.
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Wrote::waits;
        } else {
            if (n == 0) {
                errno = EIO;  // a descriptor that takes nothing would loop for ever
            }
            return Wrote::gone;
        }
    }
    return Wrote::all;
}

bool write_fully(int fd, std::string_view bytes) {
    return write_waiting(fd, bytes, [fd] {
        pollfd out{fd, POLLOUT, 0};
        ::poll(&out, 1, -1);
        // The poll's result isn't needed: after an error, hang-up or signal the next write finds
        // out how things stand.
        return true;
    });
}

}  // namespace accessgate
