#include "gate/entry_check.h"

#include <chrono>
#include <future>
#include <system_error>

namespace accessgate {

bool check_entry(const PasswordCheck& check, const Text& entry, Waiter& waiter, const Host& host) {
    if (!check.waits_outside()) {
        return check.matches(entry);
    }
    // The future of std::async joins its thread when it goes, also when a wait ends the
    // program (a signal): the thread never outlives the entry it reads.
    std::future<bool> verdict;
    try {
        verdict = std::async(std::launch::async, [&check, &entry] { return check.matches(entry); });
    } catch (const std::system_error&) {
        // No thread to be had: the check runs in place, and the screen waits with it.
        return check.matches(entry);
    }
    const auto come = [&verdict] {
        return verdict.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    };
    while (!come()) {
        waiter.wait_until(come, host.now() + kVerdictPollPeriods, WakeOn{});
    }
    return verdict.get();
}

}  // namespace accessgate
