#pragma once
// One action set for a list of signals. Async-signal-safe, and free of the C++ run-time,
// so that a child between fork and exec and the static start-up command can use it.
#include <signal.h>

#include <initializer_list>

namespace accessgate {

// Sets `handler` (SIG_IGN, SIG_DFL or a function) for every signal of `signals`, with
// no flags and nothing more blocked while it runs.
void set_signal_action(std::initializer_list<int> signals, void (*handler)(int));

}  // namespace accessgate
