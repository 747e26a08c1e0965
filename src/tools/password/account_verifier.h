#pragma once
// The account's own password as the expected one: each entry is handed to the system's
// authentication (PAM, through the service file "accessgate") as the password of one
// account, and PAM's verdict is the comparison's. The gate holds no copy of the password
// and learns nothing about it but yes or no.
#include <string>

#include "core/text.h"
#include "gate/gate_settings.h"

namespace accessgate {

// The PAM service whose file (/etc/pam.d/accessgate) says how accounts are checked.
inline constexpr const char* kPamService = "accessgate";
inline constexpr const char* kPamServiceFile = "/etc/pam.d/accessgate";

class AccountVerifier : public PasswordCheck {
  public:
    AccountVerifier(std::string service, std::string account);

    // True only when PAM accepts `entry` (code page 437, handed over in UTF-8) as the
    // account's password. An entry with a byte 0 (an extended key) is wrong without
    // being asked about: PAM takes the password as a C string. Every copy of the entry
    // made here is wiped; the one handed to PAM is PAM's to wipe and free. Throws
    // HostError when PAM or one of its modules fails (not a wrong password): that is
    // no wrong entry, and never an access.
    bool matches(const Text& entry) const override;
    // PAM's modules may wait (pam_unix waits about 2 s after a wrong password).
    bool waits_outside() const override { return true; }

    const std::string& account() const { return account_; }

  private:
    std::string service_;
    std::string account_;
};

// The account whose password unlocks: `named` when it is given, else the user the
// process runs as. Empty with `problem` set when there is no such account.
struct UnlockAccount {
    std::string name;
    std::string problem;
};
UnlockAccount find_unlock_account(const std::string& named);

}  // namespace accessgate
