#include "linux_console/console_speaker.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "linux_console/console_signals.h"
#include "linux_console/virtual_console.h"

namespace accessgate {

std::unique_ptr<ConsoleSpeaker> ConsoleSpeaker::open(int tty_fd) {
    if (!virtual_console_number(tty_fd)) {
        return nullptr;
    }
    // A descriptor of its own, so that the speaker outlives whatever the terminal does
    // with its descriptors.
    const int fd = fcntl(tty_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        return nullptr;
    }
    if (ioctl(fd, KIOCSOUND, 0) != 0) {
        ::close(fd);
        return nullptr;
    }
    console_signals::arm_speaker(fd);
    return std::unique_ptr<ConsoleSpeaker>(new ConsoleSpeaker(fd));
}

ConsoleSpeaker::~ConsoleSpeaker() {
    close();
}

std::uint16_t ConsoleSpeaker::console_divisor(const SpeakerChange& change) {
    return change.on && change.divisor > kSilenceDivisor ? change.divisor : 0;
}

void ConsoleSpeaker::speaker(const SpeakerChange& change) {
    sound(console_divisor(change));
}

void ConsoleSpeaker::sound(std::uint16_t divisor) {
    if (fd_ < 0 || divisor == sounding_) {
        return;
    }
    // Nothing to do about a refusal on the timer thread: the next change tries again.
    if (ioctl(fd_, KIOCSOUND, static_cast<unsigned long>(divisor)) == 0) {
        sounding_ = divisor;
    }
}

void ConsoleSpeaker::close() {
    if (fd_ < 0) {
        return;
    }
    ioctl(fd_, KIOCSOUND, 0);
    console_signals::arm_speaker(-1);
    ::close(fd_);
    fd_ = -1;
}

}  // namespace accessgate
