#include "os/user_account.h"

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace accessgate {

namespace {
// Larger than any entry of the password database.
constexpr std::size_t kEntryBufferBytes = 16384;
}  // namespace

uid_t real_user() {
    return ::getuid();
}

uid_t effective_user() {
    return ::geteuid();
}

std::optional<std::filesystem::path> home_folder_of_user() {
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(kEntryBufferBytes);
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 &&
        found != nullptr && found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return std::filesystem::path(found->pw_dir);
    }
    return std::nullopt;
}

AccountFound find_account(const std::string& named) {
    std::vector<char> buffer(kEntryBufferBytes);
    passwd entry{};
    passwd* found = nullptr;
    const int error =
        named.empty() ? ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found)
                      : ::getpwnam_r(named.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (found != nullptr && found->pw_name != nullptr) {
        return {std::string(found->pw_name), 0};
    }
    return {std::nullopt, error};
}

}  // namespace accessgate
