#pragma once
// Reading the settings file's bytes, for the gate and for accessgate-setup alike. The
// folder is opened first and the file relative to it, without following a symbolic link
// and without waiting (a FIFO in the file's place must not block the open); only a
// regular file of at most 64 KiB is read. Its owner and mode, and its folder's, come
// from the open descriptors, so what is checked is what is read.
#include <filesystem>
#include <optional>
#include <string>

#include "settings/settings_modes.h"

namespace accessgate {

struct SettingsFileText {
    std::string text;
    OwnerAndMode file;
    OwnerAndMode folder;
};

// The file's bytes. Throws SettingsError naming the file when it can't be read or is not
// a regular file of a settings file's size. When it (or its folder) does not exist:
// nullopt if `missing_allowed`, otherwise a SettingsError that says how to create it.
std::optional<SettingsFileText> read_settings_file(const std::filesystem::path& path,
                                                   bool missing_allowed = false);

}  // namespace accessgate
