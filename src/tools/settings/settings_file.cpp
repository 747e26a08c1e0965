#include "settings/settings_file.h"

#include <string>

#include "os/file_error.h"
#include "os/regular_file.h"
#include "settings/settings.h"

// The file itself must not be a symbolic link: a link would let whoever controls the
// target's folder change the settings while the link's own folder passes the check.

namespace accessgate {
namespace {

// No settings file comes near this; a larger one is something else.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr const char* kTooLarge = "it is larger than 64 KiB, too large for a settings file";
constexpr const char* kCreateIt = "create it with \"accessgate-setup password\"";

// What is wrong with the file, in the words of a settings file's reader.
std::string problem_of(const FileError& error) {
    switch (error.kind()) {
        case FileError::Kind::folder_missing:
            return std::string("it does not exist (nor does its folder); ") + kCreateIt;
        case FileError::Kind::file_missing:
            return std::string("it does not exist; ") + kCreateIt;
        case FileError::Kind::symbolic_link:
            return "it is a symbolic link; the gate reads only a regular file, so put the file "
                   "itself in its place";
        case FileError::Kind::too_large:
            return kTooLarge;
        case FileError::Kind::other:
            break;
    }
    return error.what();
}

}  // namespace

std::optional<SettingsFileText> read_settings_file(const std::filesystem::path& path,
                                                   bool missing_allowed) {
    try {
        RegularFile file = read_regular_file(path, kMaxFileBytes);
        return SettingsFileText{std::move(file.bytes), file.file, file.folder};
    } catch (const FileError& error) {
        const bool missing = error.kind() == FileError::Kind::folder_missing ||
                             error.kind() == FileError::Kind::file_missing;
        if (missing && missing_allowed) {
            return std::nullopt;
        }
        throw SettingsError(settings_message(path, problem_of(error)));
    }
}

}  // namespace accessgate
