#pragma once
// The gate's two settings. The gate never holds the expected password: it asks a check
// whether an entry is the password, and the settings file supplies the check.
#include <cstdint>
#include <memory>

#include "core/text.h"

namespace accessgate {

class PasswordCheck {
  public:
    virtual ~PasswordCheck() = default;
    // True only when `entry` is the expected password.
    virtual bool matches(const Text& entry) const = 0;
    // Whether the check waits on something outside the process (the system's
    // authentication, with its delay after a wrong entry): the gate then runs it beside
    // its statements and keeps the screen presented while it waits.
    virtual bool waits_outside() const { return false; }
};

// The gate's two settings, as the running gate holds them.
struct GateSettings {
    std::unique_ptr<const PasswordCheck> expected_password;
    std::uint8_t crash_exit_key;
};

}  // namespace accessgate
