#include "program/unlock_check.h"

#include "password/account_verifier.h"
#include "password/password_verifier.h"

namespace accessgate {

UnlockCheck make_unlock_check(const Settings& settings) {
    if (settings.unlock == UnlockSource::password) {
        return {std::make_unique<PasswordVerifier>(settings.password_hash), {}};
    }
    const UnlockAccount account = find_unlock_account(settings.account);
    if (!account.problem.empty()) {
        return {nullptr, settings_message(settings.path, account.problem)};
    }
    return {std::make_unique<AccountVerifier>(kPamService, account.name), {}};
}

}  // namespace accessgate
