#include "os/signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "os/host_error.h"

namespace accessgate {

namespace {

// The fixed signals whose default action is to end the process (with or without a core
// file), apart from the ones the host reads and the two that can't be caught.
constexpr int kFatalFixedSignals[] = {
    SIGSEGV, SIGBUS,  SIGFPE,  SIGILL,  SIGABRT,   SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2,
    SIGPIPE, SIGALRM, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,  SIGPWR,  SIGSTKFLT,
};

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

// Writes what the descriptor takes; gives up on a full non-blocking one rather than
// leave the process hanging in its handler.
void write_in_handler(int fd, const char* data, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        data += n;
        length -= static_cast<std::size_t>(n);
    }
}

extern "C" void restore_and_end(int signo) {
    // Only async-signal-safe calls: write(2), tcsetattr(3), raise(3).
    if (emergency_record.armed.exchange(false)) {
        const int saved_errno = errno;
        write_in_handler(emergency_record.output_fd, emergency_record.bytes,
                         emergency_record.length);
        tcsetattr(emergency_record.tty_fd, TCSANOW, &emergency_record.saved);
        errno = saved_errno;
    }
    // SA_RESETHAND put the default action back and SA_NODEFER lets it act at once.
    raise(signo);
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
}

void ignore_stop_signals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (int signo : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaction(signo, &ignore, nullptr);
    }
}

std::vector<int> fatal_signals() {
    std::vector<int> signals(std::begin(kFatalFixedSignals), std::end(kFatalFixedSignals));
    for (int signo = SIGRTMIN; signo <= SIGRTMAX; ++signo) {
        signals.push_back(signo);
    }
    return signals;
}

void install_emergency_restore() {
    struct sigaction action {};
    action.sa_handler = restore_and_end;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signo : fatal_signals()) {
        sigaction(signo, &action, nullptr);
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
