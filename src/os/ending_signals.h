#pragma once
// The signals that would end the process, held off while the terminal is raw and
// nothing in the process can yet put it back. The accessgate command blocks them before
// it takes the terminal, the mask is kept across the exec of the gate, and the gate
// unblocks them once its restoring handlers are in place: a signal sent meanwhile
// waits, and then ends the program the way it restores the terminal. Only plain calls,
// no allocation: the accessgate command links the C library alone.
#include <signal.h>

namespace accessgate {

// Whether `signo`'s default action ends the process (SIGKILL's included).
bool ends_by_default(int signo);

// Every signal from 1 to SIGRTMAX whose default action ends the process blocked in the
// calling thread, the C library's own 32 and 33 included (with the kernel's call, since
// the library leaves those two out of any mask it is given). SIGKILL can't be blocked.
void block_ending_signals();

// Those signals unblocked in the calling thread, except the ones in `kept`.
void unblock_ending_signals(const sigset_t& kept);

}  // namespace accessgate
