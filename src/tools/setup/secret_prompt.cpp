#include "setup/secret_prompt.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "os/fd_output.h"
#include "os/interrupted.h"
#include "os/signal_fd.h"
#include "os/signals.h"
#include "password/secret_bytes.h"
#include "settings/settings.h"

namespace accessgate {
namespace {

// A canonical-mode terminal delivers at most this much in one line.
constexpr std::size_t kMaxLineBytes = 4096;

[[noreturn]] void throw_errno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

// A prompt that can't be shown is no reason to stop.
void write_all(int fd, std::string_view bytes) {
    write_fully(fd, bytes);
}

// The terminal without echo while it lives; the line end is still echoed so that the
// cursor moves on after Enter. The old modes come back in the destructor, or from the
// emergency restore when a fatal signal ends the process meanwhile.
class EchoOff {
  public:
    explicit EchoOff(int fd) : fd_(fd) {
        if (::tcgetattr(fd_, &saved_) != 0) {
            throw_errno("cannot read the terminal's modes");
        }
        termios quiet = saved_;
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        quiet.c_lflag |= ECHONL | ICANON;
        arm_emergency_restore(fd_, fd_, saved_, {});
        // TCSAFLUSH drops keys typed before the prompt, as getpass does.
        if (::tcsetattr(fd_, TCSAFLUSH, &quiet) != 0) {
            const int error = errno;
            disarm_emergency_restore();
            errno = error;
            throw_errno("cannot turn the terminal's echo off");
        }
    }
    ~EchoOff() {
        ::tcsetattr(fd_, TCSAFLUSH, &saved_);
        disarm_emergency_restore();
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

  private:
    int fd_;
    termios saved_{};
};

sigset_t prompt_signals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int sig : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) {
        sigaddset(&signals, sig);
    }
    return signals;
}

// The ending and stop signals held back and delivered through a descriptor while it
// lives, so that Ctrl-C ends the reading (and restores the terminal) instead of the
// process.
class SignalsAsDescriptor {
  public:
    SignalsAsDescriptor() : blocked_(prompt_signals()), signals_(prompt_signals()) {}
    // What arrived is taken, so that unblocking does not deliver it after all.
    ~SignalsAsDescriptor() { signals_.discard_pending(); }
    SignalsAsDescriptor(const SignalsAsDescriptor&) = delete;
    SignalsAsDescriptor& operator=(const SignalsAsDescriptor&) = delete;

    int fd() const { return signals_.fd(); }

  private:
    BlockedSignals blocked_;  // first in, last out: the mask outlives the descriptor
    SignalFd signals_;
};

}  // namespace

TerminalSecretInput::TerminalSecretInput() {
    fd_ = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    owns_fd_ = fd_ >= 0;
    if (!owns_fd_) {
        if (!::isatty(STDIN_FILENO)) {
            throw SettingsError(
                "accessgate-setup password needs a terminal to ask for the password");
        }
        fd_ = STDIN_FILENO;
    }
}

TerminalSecretInput::~TerminalSecretInput() {
    if (owns_fd_) {
        ::close(fd_);
    }
}

std::optional<std::string> TerminalSecretInput::read_secret(std::string_view prompt) {
    const SignalsAsDescriptor signals;
    const EchoOff echo_off(fd_);
    // Standard input is not writable in general; the prompt then goes to the error output.
    const int out = owns_fd_ ? fd_ : STDERR_FILENO;
    write_all(out, prompt);

    SecretBytes line(kMaxLineBytes);
    for (;;) {
        std::array<pollfd, 2> watch{{{fd_, POLLIN, 0}, {signals.fd(), POLLIN, 0}}};
        if (retry_interrupted([&] { return ::poll(watch.data(), watch.size(), -1); }) < 0) {
            throw_errno("cannot wait for the terminal");
        }
        if ((watch[1].revents & POLLIN) != 0) {
            write_all(out, "\n");
            return std::nullopt;
        }
        if (watch[0].revents == 0) {
            continue;
        }
        char* space = line.free_space();
        const ssize_t got = retry_interrupted([&] { return ::read(fd_, space, line.free_size()); });
        if (got < 0 && errno == EAGAIN) {
            continue;
        }
        if (got <= 0) {
            // End of input (Ctrl-D on an empty line) or a terminal that went away.
            write_all(out, "\n");
            return std::nullopt;
        }
        line.grow(static_cast<std::size_t>(got));
        const std::string_view text = line.view();
        if (text.back() == '\n') {
            return std::string(text.substr(0, text.size() - 1));
        }
        if (line.free_size() == 0) {
            return std::string(text);
        }
    }
}

}  // namespace accessgate
