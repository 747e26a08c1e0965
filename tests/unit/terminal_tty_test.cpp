// The raw terminal settings: what the program switches off, and what it leaves alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "os/signals.h"
#include "terminal/tty_mode.h"

namespace accessgate {
namespace {

TEST(TerminalTty, RawModeSwitchesOffEchoLinesSignalsFlowControlAndTranslation) {
    termios cooked{};
    cooked.c_iflag = ICRNL | IXON | BRKINT | ISTRIP | INLCR | IGNCR | IUTF8 | IXOFF;
    cooked.c_oflag = OPOST | ONLCR;
    cooked.c_lflag = ECHO | ECHOE | ICANON | ISIG | IEXTEN;
    cooked.c_cflag = CREAD | CS7;
    cooked.c_cc[VINTR] = 3;
    const termios raw = raw_tty_mode(cooked);
    for (const tcflag_t off : {ICRNL, IXON, BRKINT, ISTRIP, INLCR, IGNCR}) {
        EXPECT_EQ(raw.c_iflag & off, 0u) << std::hex << off;
    }
    for (const tcflag_t off : {ECHO, ICANON, ISIG, IEXTEN}) {
        EXPECT_EQ(raw.c_lflag & off, 0u) << std::hex << off;
    }
    EXPECT_EQ(raw.c_oflag & OPOST, 0u);
    EXPECT_EQ(raw.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    EXPECT_EQ(raw.c_cc[VTIME], 0);
    // What the program has no business with stays as the user had it.
    EXPECT_NE(raw.c_iflag & IUTF8, 0u);
    EXPECT_NE(raw.c_iflag & IXOFF, 0u);
    EXPECT_NE(raw.c_cflag & CREAD, 0u);
    EXPECT_EQ(raw.c_cc[VINTR], 3);
}

TEST(TerminalTty, HostSignalsAreTheEndingContinueAndSizeSignals) {
    const sigset_t set = host_signal_set();
    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGCONT}) {
        EXPECT_EQ(sigismember(&set, signo), 1) << signo;
    }
    for (int signo : {SIGTSTP, SIGSEGV, SIGABRT, SIGPIPE, SIGCHLD}) {
        EXPECT_EQ(sigismember(&set, signo), 0) << signo;
    }
}

// Every signal whose default action ends the process is either read by the host or
// restores the terminal first; none is both, and the rest need neither.
TEST(TerminalTty, EverySignalThatEndsTheProcessIsReadOrRestores) {
    // The signals whose default action is to ignore, to stop or to continue, and the two
    // that can't be caught; every other one ends the process.
    const int not_ending[] = {SIGCHLD, SIGURG,  SIGWINCH, SIGCONT, SIGTSTP,
                              SIGTTIN, SIGTTOU, SIGSTOP,  SIGKILL};
    const sigset_t host = host_signal_set();
    const std::vector<int> fatal = fatal_signals();
    const auto restores = [&](int signo) {
        return std::find(fatal.begin(), fatal.end(), signo) != fatal.end();
    };
    // Counted from the kernel's numbers: 32 and 33, which the C library keeps below
    // SIGRTMIN, end the process too.
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        const bool ends =
            std::find(std::begin(not_ending), std::end(not_ending), signo) == std::end(not_ending);
        const bool read = sigismember(&host, signo) == 1;
        EXPECT_FALSE(read && restores(signo)) << "both: " << signo;
        if (ends) {
            EXPECT_TRUE(read || restores(signo)) << "neither: " << signo;
        } else if (signo != SIGWINCH && signo != SIGCONT) {
            EXPECT_FALSE(read || restores(signo)) << "handled needlessly: " << signo;
        }
    }
}

TEST(TerminalTty, NotATerminalIsNoTtyMode) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(TtyMode::capture(fds[0]).has_value());
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
}  // namespace accessgate
