#include "terminal/tty_mode.h"

#include <cerrno>

#include "os/interrupted.h"

namespace accessgate {

namespace {

bool set_mode(int fd, const termios& mode) {
    return retry_interrupted([&] { return tcsetattr(fd, TCSANOW, &mode); }) == 0;
}

}  // namespace

termios raw_tty_mode(const termios& saved) {
    termios raw = saved;
    // BRKINT would flush the queues on a break; ISTRIP would cut UTF-8 to 7 bits.
    raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | BRKINT | ISTRIP);
    // Without output processing a line feed only moves down, as the presenter counts.
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag |= CS8;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    return raw;
}

std::optional<TtyMode> TtyMode::capture(int fd) {
    termios saved{};
    if (tcgetattr(fd, &saved) != 0) {
        return std::nullopt;
    }
    return TtyMode(fd, saved);
}

bool TtyMode::enter_raw() const {
    return set_mode(fd_, raw_tty_mode(saved_));
}

bool TtyMode::restore() const {
    return set_mode(fd_, saved_);
}

}  // namespace accessgate
