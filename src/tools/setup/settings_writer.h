#pragma once
// Editing the settings file for accessgate-setup: read as a TOML table (other keys and
// tables survive the round trip; comments do not, toml++ keeps none), changed, and written
// back atomically.
#include <toml++/toml.h>
#include <filesystem>

namespace accessgate {

// The file's TOML, or an empty table when it (or its folder) does not exist. Read as the
// gate reads it (settings_file.h): a regular file, no link, no wait, at most 64 KiB; the
// file-mode rules are left to the gate, since writing the file puts its mode right.
// Throws SettingsError when it can't be read or is not TOML.
toml::table read_settings_table(const std::filesystem::path& path);

// Writes `table` in place of the file: a temporary file in the same folder, fsync, rename,
// fsync of the folder, all relative to the open folder. The missing folders are created
// with mode 700, each made and then opened without following a link; a symbolic link on
// the way is followed only in a folder that only the running user and root can change.
// The file gets mode 600, or 644 when root replaces a root-owned regular file that all
// may read (the system-wide file); whatever stands in its place is looked at itself,
// never through a link. When root replaces another user's file, that user keeps it.
// Throws SettingsError.
void write_settings_table(const std::filesystem::path& path, const toml::table& table);

}  // namespace accessgate
