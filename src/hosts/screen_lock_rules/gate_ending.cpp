#include "screen_lock_rules/gate_ending.h"

#include <sys/wait.h>

#include <cstring>

namespace accessgate {

namespace {

// A gate that ran less than this is taken to have failed at its start.
constexpr std::chrono::milliseconds kShortestRun{1000};
constexpr std::chrono::milliseconds kPauseAfterShortRun{1000};

}  // namespace

AfterGate after_gate(int wait_status) {
    return WIFEXITED(wait_status) && WEXITSTATUS(wait_status) == 0 ? AfterGate::unlock
                                                                   : AfterGate::restart;
}

std::chrono::milliseconds restart_delay(std::chrono::milliseconds ran_for) {
    return ran_for < kShortestRun ? kPauseAfterShortRun : std::chrono::milliseconds{0};
}

std::string describe_gate_end(int wait_status) {
    if (WIFEXITED(wait_status)) {
        return "status " + std::to_string(WEXITSTATUS(wait_status));
    }
    if (WIFSIGNALED(wait_status)) {
        const int signo = WTERMSIG(wait_status);
        return "signal " + std::to_string(signo) + " (" + strsignal(signo) + ")";
    }
    return "wait status " + std::to_string(wait_status);
}

}  // namespace accessgate
