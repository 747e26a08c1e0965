#pragma once
// Asks the expected password's check about an entry. A check that waits on the system
// (an authentication service, which may take seconds after a wrong entry) runs on a
// thread of its own, while the statement side waits through the Waiter: the screen is
// presented, the clock side plays on and keys typed meanwhile wait as type-ahead.
#include "core/host.h"
#include "core/text.h"
#include "gate/gate_settings.h"
#include "text_screen/waiter.h"

namespace accessgate {

// How often the statement side looks whether the verdict has come: a fast tick, so the
// verdict waits at most that long (about 1.7 ms) for the gate to act on it.
inline constexpr Periods kVerdictPollPeriods = kFastTickPeriods;

// Whether `entry` is the expected password. The check's exceptions reach the caller, on
// the statement side, as if it had run there; `entry` is read, not copied, until the
// verdict has come. The polls' deadlines are on `host`'s clock, as the wait's sleep is.
bool check_entry(const PasswordCheck& check, const Text& entry, Waiter& waiter, const Host& host);

}  // namespace accessgate
