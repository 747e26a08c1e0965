/*
 * Keeps in one static record what has to be undone if the gate dies, and undoes it in
 * restore_console, which set_emergency_step registers. An entry is armed while its descriptor is
 * not -1 or its flag is true, and the step skips the others. A signal can land between two
 * statements, so the arming functions store a value before the descriptor or flag that makes the
 * step use it.
 */
#include "linux_console/console_signals.h"

#include <fcntl.h>
#include <linux/kd.h>
#include <sys/ioctl.h>
#include <sys/klog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "linux_console/sysrq_file.h"
#include "os/signals.h"

namespace accessgate::console_signals {

namespace {

struct ConsoleRecord {
    std::atomic<int> speaker_fd{-1};
    std::atomic<int> switching_fd{-1};
    vt_mode saved_mode{};
    std::atomic<bool> sysrq_armed{false};
    std::atomic<bool> kernel_messages_armed{false};
    std::atomic<int> return_fd{-1};
    std::atomic<int> return_number{0};
    char sysrq[16] = {};
    std::size_t sysrq_length = 0;
    struct sigaction old_refuse {};
    struct sigaction old_acquire {};
};
// constinit gives the record its unarmed values before any code runs, so a handler can't meet it
// uninitialised.
constinit ConsoleRecord record;

extern "C" void refuse_switch(int) {
    const int saved_errno = errno;
    ioctl(record.switching_fd.load(), VT_RELDISP, 0);
    errno = saved_errno;
}

extern "C" void acknowledge_acquire(int) {
    const int saved_errno = errno;
    ioctl(record.switching_fd.load(), VT_RELDISP, VT_ACKACQ);
    errno = saved_errno;
}

// Only async-signal-safe calls: ioctl(2), open(2), write(2), close(2), syslog(2).
void restore_console() {
    // Each entry is claimed with exchange, so a step that runs twice undoes it once.
    if (const int fd = record.speaker_fd.exchange(-1); fd >= 0) {
        ioctl(fd, KIOCSOUND, 0);
    }
    if (const int fd = record.switching_fd.exchange(-1); fd >= 0) {
        ioctl(fd, VT_SETMODE, &record.saved_mode);
    }
    if (record.sysrq_armed.exchange(false)) {
        const int fd = open(kSysrqFile, O_WRONLY | O_CLOEXEC);
        if (fd >= 0) {
            [[maybe_unused]] const ssize_t n = write(fd, record.sysrq, record.sysrq_length);
            close(fd);
        }
    }
    if (record.kernel_messages_armed.exchange(false)) {
        klogctl(kConsoleOn, nullptr, 0);
    }
    // Comes after VT_SETMODE: while switching is held, the kernel asks this process before the
    // move and refuse_switch turns it down.
    if (const int fd = record.return_fd.exchange(-1); fd >= 0) {
        ioctl(fd, VT_ACTIVATE, record.return_number.load());
    }
}

void install_step() {
    set_emergency_step(restore_console);
}

}  // namespace

void arm_speaker(int fd) {
    record.speaker_fd = fd;
    install_step();
}

void hold_switching(int fd, const vt_mode& saved) {
    record.saved_mode = saved;
    record.switching_fd = fd;
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = refuse_switch;
    sigaction(kRefuseSignal, &action, &record.old_refuse);
    action.sa_handler = acknowledge_acquire;
    sigaction(kAcquireSignal, &action, &record.old_acquire);
    install_step();
}

void release_switching() {
    // Makes no ioctl: putting the console's saved mode back is left to the caller, since with -1
    // stored restore_console no longer does it.
    record.switching_fd = -1;
    sigaction(kRefuseSignal, &record.old_refuse, nullptr);
    sigaction(kAcquireSignal, &record.old_acquire, nullptr);
}

void arm_sysrq(std::string_view saved) {
    // Disarmed while the bytes change, so that the step never writes a half-copied value. "438\n"
    // gives a length of 4; anything past 15 bytes is cut.
    record.sysrq_armed = false;
    record.sysrq_length = std::min(saved.size(), sizeof record.sysrq - 1);
    std::copy_n(saved.begin(), record.sysrq_length, record.sysrq);
    record.sysrq_armed = true;
    install_step();
}

void disarm_sysrq() {
    record.sysrq_armed = false;
}

void arm_kernel_messages() {
    record.kernel_messages_armed = true;
    install_step();
}

void disarm_kernel_messages() {
    record.kernel_messages_armed = false;
}

void arm_return(int fd, int number) {
    record.return_number = number;
    record.return_fd = fd;
    install_step();
}

void disarm_return() {
    record.return_fd = -1;
}

}  // namespace accessgate::console_signals
