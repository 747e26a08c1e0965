#include "settings/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>

#include "settings/descriptor.h"
#include "settings/settings.h"

// The file itself must not be a symbolic link: a link would let whoever controls the
// target's folder change the settings while the link's own folder passes the check.

namespace accessgate {
namespace {

// No settings file comes near this; a larger one is something else.
constexpr std::size_t kMaxFileBytes = 64 * 1024;
constexpr const char* kTooLarge = "it is larger than 64 KiB, too large for a settings file";

std::string error_text(int error) {
    return std::strerror(error);
}

// What a file that is not a regular one is, for the message.
const char* kind_of(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "of an unknown kind";
}

}  // namespace

std::optional<SettingsFileText> read_settings_file(const std::filesystem::path& path,
                                                   bool missing_allowed) {
    const auto fail = [&](std::string_view problem) {
        throw SettingsError(settings_message(path, problem));
    };
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::filesystem::path name = path.filename();
    if (name.empty()) {
        fail("the path names a folder, not a file");
    }

    const Descriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd.valid()) {
        const int error = errno;
        if (error == ENOENT && missing_allowed) {
            return std::nullopt;
        }
        fail(error == ENOENT
                 ? "it does not exist (nor does its folder); create it with "
                   "\"accessgate-setup password\""
                 : "cannot open its folder " + folder.string() + ": " + error_text(error));
    }
    // O_NONBLOCK keeps a FIFO in the file's place from blocking the open; it is refused below.
    const Descriptor fd(::openat(folder_fd.get(), name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        const int error = errno;
        if (error == ENOENT && missing_allowed) {
            return std::nullopt;
        }
        if (error == ENOENT) {
            fail("it does not exist; create it with \"accessgate-setup password\"");
        }
        if (error == ELOOP) {
            fail(
                "it is a symbolic link; the gate reads only a regular file, so put the file "
                "itself in its place");
        }
        fail("cannot open it: " + error_text(error));
    }

    struct stat folder_stat {};
    struct stat file_stat {};
    if (::fstat(folder_fd.get(), &folder_stat) != 0 || ::fstat(fd.get(), &file_stat) != 0) {
        fail("cannot read its owner and mode: " + error_text(errno));
    }
    if (!S_ISREG(file_stat.st_mode)) {
        fail(std::string("it is not a regular file but ") + kind_of(file_stat.st_mode));
    }
    if (static_cast<std::size_t>(file_stat.st_size) > kMaxFileBytes) {
        fail(kTooLarge);
    }

    SettingsFileText file{{}, OwnerAndMode::of(file_stat), OwnerAndMode::of(folder_stat)};
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t got = ::read(fd.get(), chunk.data(), chunk.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail("cannot read it: " + error_text(errno));
        }
        if (got == 0) {
            break;
        }
        file.text.append(chunk.data(), static_cast<std::size_t>(got));
        // The size seen may have been outgrown since (a file still being written).
        if (file.text.size() > kMaxFileBytes) {
            fail(kTooLarge);
        }
    }
    return file;
}

}  // namespace accessgate
