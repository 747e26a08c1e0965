#include "linux_console/console_lock.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "linux_console/console_signals.h"
#include "linux_console/kernel_log_level.h"
#include "linux_console/sysrq_file.h"
#include "linux_console/virtual_console.h"
#include "os/host_error.h"

namespace accessgate {

namespace {

// Whether the gate is the console's own program, as the boot unit runs it (the leader of
// the console's session, as root), rather than a command of someone's session there.
bool runs_the_console(int fd) {
    return geteuid() == 0 && tcgetsid(fd) == getpid();
}

// Shows console `number` and waits, for two seconds at most, until it is shown (a
// console held by another program may refuse); returns the console shown then. A switch
// made while the gate was down (between a killed gate and the next) is undone so.
std::optional<int> bring_forward(int fd, int number) {
    if (ioctl(fd, VT_ACTIVATE, number) != 0) {
        return shown_virtual_console(fd);
    }
    for (int tries = 0; tries < 200 && shown_virtual_console(fd) != number; ++tries) {
        usleep(10'000);
    }
    return shown_virtual_console(fd);
}

// SysRq's value now, for putting back at the end.
std::string sysrq_value() {
    std::string value = read_sysrq();
    if (value.empty()) {
        throw HostError(std::string("--all-consoles: cannot read ") + kSysrqFile);
    }
    return value;
}

}  // namespace

std::unique_ptr<ConsoleLock> ConsoleLock::take(int tty_fd, HeldUntil until,
                                               const HeldRecordFile& record) {
    const auto number = virtual_console_number(tty_fd);
    if (!number) {
        throw HostError(
            "--all-consoles needs a Linux virtual console (/dev/tty1 to /dev/tty63), "
            "and this terminal is not one");
    }
    auto shown = shown_virtual_console(tty_fd);
    if (shown != *number && runs_the_console(tty_fd)) {
        shown = bring_forward(tty_fd, *number);
    }
    if (shown != *number) {
        throw HostError("--all-consoles: console " + std::to_string(*number) +
                        " is not the one shown (console " + std::to_string(shown.value_or(0)) +
                        " is)");
    }
    vt_mode saved{};
    if (ioctl(tty_fd, VT_GETMODE, &saved) != 0) {
        throw HostError(std::string("--all-consoles: cannot read the console's switching: ") +
                        std::strerror(errno));
    }
    const int fd = fcntl(tty_fd, F_DUPFD_CLOEXEC, 3);
    if (fd < 0) {
        throw HostError(std::string("--all-consoles: ") + std::strerror(errno));
    }
    // The handlers are in place before the kernel may send the first request.
    console_signals::hold_switching(fd, saved);
    vt_mode held{};
    held.mode = VT_PROCESS;
    held.relsig = static_cast<short>(console_signals::kRefuseSignal);
    held.acqsig = static_cast<short>(console_signals::kAcquireSignal);
    if (ioctl(fd, VT_SETMODE, &held) != 0) {
        const int error = errno;
        console_signals::release_switching();
        close(fd);
        throw HostError(
            std::string("--all-consoles: the kernel does not let this process hold console "
                        "switching (") +
            std::strerror(error) + "); start the gate on the console itself, or as root");
    }
    // The destructor gives back what is held if the rest throws.
    std::unique_ptr<ConsoleLock> lock(new ConsoleLock(fd, saved));
    if (until == HeldUntil::unit_end) {
        lock->hold_until_unit_end(*number, record);
    } else {
        lock->switch_sysrq_off();
        lock->silence_kernel();
    }
    return lock;
}

// The record first, then the changes it puts back, so that a gate killed in between
// leaves nothing held that the unit's end would not give back. A record left by an
// earlier gate of the unit keeps SysRq's value from before the first gate.
void ConsoleLock::hold_until_unit_end(int number, const HeldRecordFile& file) {
    if (geteuid() != 0) {
        throw HostError("--console-unit: only root holds the consoles from one gate to the next");
    }
    std::optional<HeldRecord> record = file.read();
    if (!record) {
        file.write(HeldRecord{number, sysrq_value(), kernel_messages_off()});
    } else if (record->console != number) {
        record->console = number;
        file.write(*record);
    }
    if (ioctl(fd_, VT_LOCKSWITCH, 0) != 0) {
        throw HostError(std::string("--all-consoles: cannot lock console switching: ") +
                        std::strerror(errno));
    }
    if (!write_sysrq(kSysrqOff)) {
        throw HostError(std::string("--all-consoles: cannot switch SysRq off: ") +
                        std::strerror(errno));
    }
    // A kernel without the syslog call keeps its messages as they were.
    klogctl(console_signals::kConsoleOff, nullptr, 0);
}

void ConsoleLock::switch_sysrq_off() {
    if (geteuid() != 0) {
        return;  // only root may change it; see the manual for what that leaves open
    }
    const std::string saved = sysrq_value();
    console_signals::arm_sysrq(saved);
    if (!write_sysrq(kSysrqOff)) {
        const int error = errno;
        console_signals::disarm_sysrq();
        throw HostError(std::string("--all-consoles: cannot switch SysRq off: ") +
                        std::strerror(error));
    }
    saved_sysrq_ = saved;
}

// SYSLOG_ACTION_CONSOLE_OFF keeps the level in the kernel and CONSOLE_ON puts it back;
// a second OFF (a gate started again after a SIGKILL) keeps the level first saved.
void ConsoleLock::silence_kernel() {
    if (geteuid() != 0) {
        return;
    }
    console_signals::arm_kernel_messages();
    if (klogctl(console_signals::kConsoleOff, nullptr, 0) != 0) {
        console_signals::disarm_kernel_messages();
        return;  // a kernel without the syslog call: its messages as they were
    }
    kernel_silenced_ = true;
}

ConsoleLock::~ConsoleLock() {
    if (kernel_silenced_) {
        klogctl(console_signals::kConsoleOn, nullptr, 0);
    }
    console_signals::disarm_kernel_messages();
    if (!saved_sysrq_.empty()) {
        write_sysrq(saved_sysrq_);
    }
    console_signals::disarm_sysrq();
    ioctl(fd_, VT_SETMODE, &saved_mode_);
    console_signals::release_switching();
    close(fd_);
}

}  // namespace accessgate
