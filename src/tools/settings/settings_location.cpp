#include <cstdlib>
#include <optional>
#include <string>

#include "os/regular_file.h"
#include "os/user_account.h"
#include "settings/settings.h"

// Where the settings file is: the environment first, then the XDG user folder, then the
// system-wide file.

namespace accessgate {
namespace {

constexpr const char* kConfigVariable = "ACCESSGATE_CONFIG";
constexpr const char* kUserFile = "accessgate/settings.toml";

// A variable's value, or nullopt when it is unset or empty.
std::optional<std::string> variable(const EnvLookup& env, const char* name) {
    const char* value = env(name);
    if (value == nullptr || *value == '\0') {
        return std::nullopt;
    }
    return std::string(value);
}

std::optional<std::filesystem::path> home_folder(const EnvLookup& env) {
    if (auto home = variable(env, "HOME")) {
        return std::filesystem::path(*home);
    }
    return home_folder_of_user();
}

// $XDG_CONFIG_HOME/accessgate/settings.toml; a relative XDG_CONFIG_HOME is ignored, as
// the XDG rules ask.
std::optional<std::filesystem::path> xdg_settings_file(const EnvLookup& env) {
    if (auto config = variable(env, "XDG_CONFIG_HOME");
        config && std::filesystem::path(*config).is_absolute()) {
        return std::filesystem::path(*config) / kUserFile;
    }
    if (auto home = home_folder(env)) {
        return *home / ".config" / kUserFile;
    }
    return std::nullopt;
}

}  // namespace

const char* process_getenv(const char* name) {
    return std::getenv(name);
}

std::filesystem::path find_settings_file(const EnvLookup& env) {
    if (auto config = variable(env, kConfigVariable)) {
        return *config;
    }
    if (auto user = xdg_settings_file(env); user && exists_or_is_link(*user)) {
        return *user;
    }
    return kSystemSettingsFile;
}

std::filesystem::path user_settings_file(const EnvLookup& env) {
    if (auto config = variable(env, kConfigVariable)) {
        return *config;
    }
    if (auto user = xdg_settings_file(env)) {
        return *user;
    }
    throw SettingsError(
        "no home folder for the settings file: set HOME, or name a file with "
        "--config FILE");
}

}  // namespace accessgate
