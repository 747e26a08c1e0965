#pragma once
// The process's own user as the password database knows it.
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

namespace accessgate {

// The user whose rights the process has.
uid_t effective_user();

// The user who started the process.
uid_t real_user();

// The home folder the password database gives the real user, if it names one.
std::optional<std::filesystem::path> home_folder_of_user();

// An account as the password database gives it: its name, or why there is none (`error`
// the errno of the lookup, 0 when the database simply has no such account).
struct AccountFound {
    std::optional<std::string> name;
    int error = 0;
};
// The account called `named`, or the real user's when `named` is empty.
AccountFound find_account(const std::string& named);

}  // namespace accessgate
