#include "terminal/tty_signals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "machine/host_error.h"

namespace accessgate {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// What a crash handler restores. A signal handler can reach nothing but static
// storage, so this one record is the exception to the rule against global state: it
// is written only by arm/disarm on the main thread and read only by the handler.
struct CrashRecord {
    std::atomic<bool> armed{false};
    std::atomic<bool> handlers_installed{false};
    int output_fd = -1;
    int tty_fd = -1;
    termios saved{};
    char bytes[512] = {};
    std::size_t length = 0;
};
constinit CrashRecord crash_record;

void write_all_in_handler(int fd, const char* data, std::size_t length) {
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

extern "C" void restore_and_crash(int signo) {
    // Only async-signal-safe calls: write(2), tcsetattr(3), raise(3).
    if (crash_record.armed.exchange(false)) {
        const int saved_errno = errno;
        write_all_in_handler(crash_record.output_fd, crash_record.bytes, crash_record.length);
        tcsetattr(crash_record.tty_fd, TCSANOW, &crash_record.saved);
        errno = saved_errno;
    }
    // SA_RESETHAND put the default action back and SA_NODEFER lets it act at once.
    raise(signo);
}

}  // namespace

sigset_t host_signal_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) {
        sigaddset(&set, signo);
    }
    return set;
}

void block_host_signals() {
    const sigset_t set = host_signal_set();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

SignalFd::SignalFd() {
    const sigset_t set = host_signal_set();
    fd_ = signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
    if (fd_ < 0) {
        throw HostError(std::string("cannot read signals: ") + std::strerror(errno));
    }
}

SignalFd::~SignalFd() {
    close(fd_);
}

std::optional<int> SignalFd::take() const {
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t n = read(fd_, &info, sizeof info);
        if (n == static_cast<ssize_t>(sizeof info)) {
            return static_cast<int>(info.ssi_signo);
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        return std::nullopt;
    }
}

void arm_crash_restore(int output_fd, int tty_fd, const termios& saved, std::string_view bytes) {
    crash_record.armed = false;
    crash_record.output_fd = output_fd;
    crash_record.tty_fd = tty_fd;
    crash_record.saved = saved;
    crash_record.length = std::min(bytes.size(), sizeof crash_record.bytes);
    std::memcpy(crash_record.bytes, bytes.data(), crash_record.length);
    if (!crash_record.handlers_installed.exchange(true)) {
        struct sigaction action {};
        action.sa_handler = restore_and_crash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        for (int signo : kCrashSignals) {
            sigaction(signo, &action, nullptr);
        }
    }
    crash_record.armed = true;
}

void disarm_crash_restore() {
    crash_record.armed = false;
}

}  // namespace accessgate
