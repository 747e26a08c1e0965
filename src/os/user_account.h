#pragma once
// The process's own user as the password database knows it.
#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace accessgate {

// The user whose rights the process has.
uid_t effective_user();

// The home folder the password database gives the real user, if it names one.
std::optional<std::filesystem::path> home_folder_of_user();

}  // namespace accessgate
