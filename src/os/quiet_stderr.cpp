/*
 * Swaps descriptor 2 itself, so that output written past the C++ streams is silenced too.
 */
#include "os/quiet_stderr.h"

#include <fcntl.h>
#include <unistd.h>

namespace accessgate {

QuietStandardError::QuietStandardError() {
    const int null_fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null_fd < 0) {
        return;
    }
    saved_ = dup(STDERR_FILENO);
    if (saved_ >= 0) {
        dup2(null_fd, STDERR_FILENO);
    }
    close(null_fd);
}

QuietStandardError::~QuietStandardError() {
    // Still -1 when /dev/null or the duplicate failed: nothing was redirected then.
    if (saved_ >= 0) {
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
}

}  // namespace accessgate
