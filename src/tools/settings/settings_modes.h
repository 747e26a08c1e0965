#pragma once
// The file-mode rules for the settings file, as sshd applies them to its keys: the file
// and its folder belong to the user or to root and nobody else may change them; a file
// of the user's own is private to them (600 or 400), while a root-owned file may be
// readable by all (644), so that one system-wide file serves every user's gate.
#include <sys/types.h>

#include <filesystem>
#include <string>

#include "os/regular_file.h"

namespace accessgate {

// What breaks the rules, with the fix ("... run: chmod 600 FILE"), or empty. `me` is the
// effective user of the gate.
std::string settings_mode_problem(const std::filesystem::path& file, OwnerAndMode file_stat,
                                  const std::filesystem::path& folder, OwnerAndMode folder_stat,
                                  uid_t me);

}  // namespace accessgate
