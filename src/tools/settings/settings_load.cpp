/*
 * Takes the settings file's bytes together with the owners and modes seen when they were read,
 * applies the file-mode rules, and parses only what passes.
 */
#include "os/user_account.h"
#include "settings/settings.h"
#include "settings/settings_file.h"
#include "settings/settings_modes.h"

namespace accessgate {

Settings load_settings(const std::filesystem::path& path) {
    // With missing_allowed left false a missing file throws, so the optional holds a value here.
    const SettingsFileText file = *read_settings_file(path);
    // A bare name such as settings.toml has no parent path; its folder is the current one.
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    if (const std::string problem =
            settings_mode_problem(path, file.file, folder, file.folder, effective_user());
        !problem.empty()) {
        throw SettingsError(settings_message(path, problem));
    }
    return parse_settings(file.text, path);
}

}  // namespace accessgate
