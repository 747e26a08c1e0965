#pragma once
// Editing the settings file for accessgate-setup: read as a TOML table (other keys and
// tables survive the round trip; comments do not, toml++ keeps none), changed, and written
// back atomically.
#include <toml++/toml.h>
#include <filesystem>

namespace accessgate {

// The file's TOML, or an empty table when it does not exist. Throws SettingsError when it
// can't be read or is not TOML.
toml::table read_settings_table(const std::filesystem::path& path);

// Writes `table` in place of the file: a temporary file in the same folder, fsync, rename,
// fsync of the folder. The folder is created with mode 700 when missing. The file gets
// mode 600, or 644 when it replaces a root-owned file that all may read (the system-wide
// file); when root replaces another user's file, that user keeps it. Throws SettingsError.
void write_settings_table(const std::filesystem::path& path, const toml::table& table);

}  // namespace accessgate
