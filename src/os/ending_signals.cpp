#include "os/ending_signals.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace accessgate {

namespace {

// The signals whose default action leaves the process running or stops it.
constexpr int kSignalsThatDoNotEnd[] = {SIGCHLD, SIGCONT, SIGURG,  SIGWINCH,
                                        SIGSTOP, SIGTSTP, SIGTTIN, SIGTTOU};

// The kernel's signal mask: one bit for each signal, signal n at bit n - 1.
using KernelMask = std::uint64_t;
static_assert(_NSIG - 1 <= 64, "the kernel's mask holds every signal");

KernelMask bit(int signo) {
    return KernelMask{1} << (signo - 1);
}

KernelMask ending_mask() {
    KernelMask mask = 0;
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        if (ends_by_default(signo) && signo != SIGKILL) {
            mask |= bit(signo);
        }
    }
    return mask;
}

void change_mask(int how, KernelMask mask) {
    syscall(SYS_rt_sigprocmask, how, &mask, nullptr, sizeof mask);
}

}  // namespace

bool ends_by_default(int signo) {
    for (const int survives : kSignalsThatDoNotEnd) {
        if (signo == survives) {
            return false;
        }
    }
    return true;
}

void block_ending_signals() {
    change_mask(SIG_BLOCK, ending_mask());
}

void unblock_ending_signals(const sigset_t& kept) {
    KernelMask mask = ending_mask();
    for (int signo = 1; signo <= SIGRTMAX; ++signo) {
        if (sigismember(&kept, signo) == 1) {
            mask &= ~bit(signo);
        }
    }
    change_mask(SIG_UNBLOCK, mask);
}

}  // namespace accessgate
