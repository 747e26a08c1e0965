// The raw terminal settings: what the program switches off, and what it leaves alone.
#include <gtest/gtest.h>
#include <unistd.h>

#include "terminal/tty_mode.h"
#include "terminal/tty_signals.h"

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

TEST(TerminalTty, HostSignalsAreTheEndingStopAndSizeSignals) {
    const sigset_t set = host_signal_set();
    for (int signo : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGWINCH, SIGTSTP, SIGCONT}) {
        EXPECT_EQ(sigismember(&set, signo), 1) << signo;
    }
    for (int signo : {SIGSEGV, SIGABRT, SIGPIPE, SIGCHLD}) {
        EXPECT_EQ(sigismember(&set, signo), 0) << signo;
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
