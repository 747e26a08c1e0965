#include "os/signal_actions.h"

namespace accessgate {

void set_signal_action(std::initializer_list<int> signals, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    for (const int signo : signals) {
        sigaction(signo, &action, nullptr);
    }
}

}  // namespace accessgate
