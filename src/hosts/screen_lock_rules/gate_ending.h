#pragma once
// What the locker does when the gate it runs has ended: only the gate's own exit with
// status 0, after the right password, unlocks; every other end (a crash, a signal, a
// run-time error, a gate that could not start) starts the login screen again. A gate
// that ends soon after its start is started again only after a pause, so that one
// that cannot start does not spin.
#include <chrono>
#include <string>

namespace accessgate {

enum class AfterGate { unlock, restart };

// From waitpid()'s status.
AfterGate after_gate(int wait_status);

// How long to wait before the next start, from how long the last one ran.
std::chrono::milliseconds restart_delay(std::chrono::milliseconds ran_for);

// "status 1" or "signal 9 (Killed)", for the locker's line about a restart.
std::string describe_gate_end(int wait_status);

}  // namespace accessgate
