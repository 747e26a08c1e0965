#include "os/signals.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "os/ending_signals.h"
#include "os/host_error.h"
#include "os/interrupted.h"
#include "os/signal_actions.h"

namespace accessgate {

namespace {

// The kernel's own record of a signal's action, as rt_sigaction(2) takes it on Linux's
// common layout (x86-64, arm64 and most others).
struct KernelSigaction {
    void (*handler)(int);
    unsigned long flags;
    void (*restorer)();
    std::uint64_t mask;
};

// The C library keeps the kernel's first real-time signals (32 and 33 with glibc) for
// itself and refuses to set their action, yet their default still ends the process.
// Their action is set with the kernel's call, as the library set `model`'s: the same
// flags and the library's own return path from a handler.
void set_action_past_the_library(int signo, int model) {
    KernelSigaction action{};
    if (syscall(SYS_rt_sigaction, model, nullptr, &action, sizeof action.mask) != 0) {
        return;
    }
    action.mask = 0;
    syscall(SYS_rt_sigaction, signo, &action, nullptr, sizeof action.mask);
}
// What the handler restores. A signal handler can reach nothing but static storage, so
// this one record is the exception to the rule against global state: it is written only
// by arm/disarm on the main thread and read only by the handler.
struct EmergencyRecord {
    std::atomic<bool> armed{false};
    int output_fd = -1;
    int tty_fd = -1;
    termios saved{};
    char bytes[512] = {};
    std::size_t length = 0;
};
constinit EmergencyRecord emergency_record;
// The device step: set and cleared on the main thread, read by the handler.
constinit std::atomic<EmergencyStep> emergency_step{nullptr};

// Writes what the descriptor takes; gives up on a full non-blocking one rather than
// leave the process hanging in its handler.
void write_in_handler(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = retry_interrupted([&] { return write(fd, data, length); });
        if (n <= 0) {
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

extern "C" void restore_and_end(int signo) {
    // Only async-signal-safe calls: write(2), tcsetattr(3), tgkill(2).
    if (emergency_record.armed.exchange(false)) {
        const int saved_errno = errno;
        write_in_handler(emergency_record.output_fd, emergency_record.bytes,
                         emergency_record.length);
        tcsetattr(emergency_record.tty_fd, TCSANOW, &emergency_record.saved);
        errno = saved_errno;
    }
    if (const EmergencyStep step = emergency_step.exchange(nullptr)) {
        const int saved_errno = errno;
        step();
        errno = saved_errno;
    }
    // SA_RESETHAND put the default action back and SA_NODEFER lets it act at once.
    // Sent with the kernel's call: the C library refuses the numbers it keeps.
    syscall(SYS_tgkill, getpid(), syscall(SYS_gettid), signo);
}

}  // namespace

sigset_t host_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCONT}) {
        sigaddset(&set, signo);
    }
    return set;
}

void block_host_signals() {
    const sigset_t set = host_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    // The accessgate command ignores Ctrl-C's and Ctrl-\'s signals until now; blocked,
    // they wait for the host's signalfd like the others.
    set_signal_action({SIGINT, SIGQUIT}, SIG_DFL);
}

void ignore_stop_signals() {
    set_signal_action({SIGTSTP, SIGTTIN, SIGTTOU}, SIG_IGN);
}

std::vector<int> fatal_signals() {
    const sigset_t read_by_host = host_signal_set();
    std::vector<int> signals;
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        if (ends_by_default(signo) && signo != SIGKILL && !sigismember(&read_by_host, signo)) {
            signals.push_back(signo);
        }
    }
    return signals;
}

void install_emergency_restore() {
    struct sigaction action {};
    action.sa_handler = restore_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    std::vector<int> refused;
    for (int signo : fatal_signals()) {
        if (sigaction(signo, &action, nullptr) != 0) {
            refused.push_back(signo);
        }
    }
    for (int signo : refused) {
        set_action_past_the_library(signo, SIGSEGV);
    }
}

void arm_emergency_restore(int output_fd, int tty_fd, const termios& saved,
                           std::string_view bytes) {
    emergency_record.armed = false;
    emergency_record.output_fd = output_fd;
    emergency_record.tty_fd = tty_fd;
    emergency_record.saved = saved;
    emergency_record.length = std::min(bytes.size(), sizeof emergency_record.bytes);
    std::copy_n(bytes.begin(), emergency_record.length, emergency_record.bytes);
    emergency_record.armed = true;
}

void set_emergency_step(EmergencyStep step) {
    emergency_step = step;
}

void disarm_emergency_restore() {
    emergency_record.armed = false;
}

BlockedSignals::BlockedSignals(const sigset_t& signals) {
    const int error = pthread_sigmask(SIG_BLOCK, &signals, &saved_);
    if (error != 0) {
        throw HostError(std::string("cannot block signals: ") + std::strerror(error));
    }
}

BlockedSignals::~BlockedSignals() {
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

}  // namespace accessgate
