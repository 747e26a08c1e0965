#pragma once
// The check of the login prompt's entries that the settings choose: the hash of the
// gate's own password, or the account's password through PAM.
#include <memory>
#include <string>

#include "gate/gate_settings.h"
#include "settings/settings.h"

namespace accessgate {

// The check, or null with `problem` set (one line) when it cannot be made: an account
// that does not exist.
struct UnlockCheck {
    std::unique_ptr<const PasswordCheck> check;
    std::string problem;
};
UnlockCheck make_unlock_check(const Settings& settings);

}  // namespace accessgate
