/*
 * Loads the settings as a TOML table and replaces the file with a changed one. Writing prepares
 * everything on a temporary file (mode, owner, contents, fsync) and only then renames it over the
 * old one, so a failure before the rename leaves the old settings as they were. The system calls
 * report through errno, which the helper fail turns into a SettingsError.
 */
#include "settings/settings_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "terminal/fd_output.h"

namespace accessgate {
namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kSystemWideFile = 0644;
constexpr mode_t kPrivateFolder = 0700;
constexpr uid_t kRoot = 0;

// Reads errno, so it must still hold the failure when this is called; cleanup in between has to
// save and restore it.
[[noreturn]] void fail(const std::filesystem::path& path, std::string_view what) {
    throw SettingsError(settings_message(path, std::string(what) + ": " + std::strerror(errno)));
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Creates the missing folders on the way to `folder`, each with mode 700.
void make_folders(const std::filesystem::path& file, const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> missing;
    // Walks upwards to the first folder that exists. The path "a/b" ends at an empty parent, an
    // absolute one at "/", which is its own parent.
    for (std::filesystem::path p = folder; !p.empty(); p = p.parent_path()) {
        struct stat st {};
        if (::stat(p.c_str(), &st) == 0) {
            break;
        }
        missing.push_back(p);
        if (p == p.parent_path()) {
            break;
        }
    }
    // Collected deepest first, so made in reverse: a parent has to exist before its child. EEXIST
    // is accepted because another process may have made the folder since the stat.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        // chmod after mkdir: the umask may have taken bits the owner needs.
        if (::mkdir(it->c_str(), kPrivateFolder) != 0 && errno != EEXIST) {
            fail(file, "cannot create the folder " + it->string());
        }
        if (::chmod(it->c_str(), kPrivateFolder) != 0) {
            fail(file, "cannot set the mode of the folder " + it->string());
        }
    }
}

// Throws system_error rather than SettingsError so that the caller's catch block can remove the
// temporary file first.
void write_all(int fd, std::string_view bytes) {
    if (!write_fully(fd, bytes)) {
        throw std::system_error(errno, std::generic_category());
    }
}

}  // namespace

toml::table read_settings_table(const std::filesystem::path& path) {
    struct stat st {};
    // Only a missing name gives an empty table. A dangling link passes lstat and then fails to
    // open, which is reported instead of being taken for a fresh start.
    if (::lstat(path.c_str(), &st) != 0 && errno == ENOENT) {
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail(path, "cannot read it");
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return toml::parse(text.str(), std::string_view(path.string()));
    } catch (const toml::parse_error& e) {
        throw SettingsError(settings_message(
            path, "not valid TOML at line " + std::to_string(e.source().begin.line) + ", column " +
                      std::to_string(e.source().begin.column) + ": " +
                      std::string(e.description()) + "; fix or remove it first"));
    }
}

void write_settings_table(const std::filesystem::path& path, const toml::table& table) {
    const std::filesystem::path folder = folder_of(path);
    make_folders(path, folder);

    mode_t mode = kPrivateFile;
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    // A root-owned file with mode 644 stays 644, so other users' gates can still read it; one with
    // mode 600 stays private.
    if (replacing && old.st_uid == kRoot && (old.st_mode & S_IROTH) != 0) {
        mode = kSystemWideFile;
    }

    std::ostringstream text;
    text << "# accessgate settings; change them with accessgate-setup\n" << table << "\n";

    // In the same folder because rename can't cross file systems. mkstemp overwrites the X's in
    // place, hence the writable data().
    std::string temporary = (folder / ".settings.toml.XXXXXX").string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        fail(path, "cannot create a temporary file in " + folder.string());
    }
    try {
        if (::fchmod(fd, mode) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        // Without this, a user's file rewritten by root would end up owned by root with mode 600,
        // and the user could no longer read it.
        if (replacing && ::geteuid() == kRoot && old.st_uid != kRoot &&
            ::fchown(fd, old.st_uid, old.st_gid) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        write_all(fd, text.str());
        // Before the rename, or a crash could leave the new name pointing at contents that never
        // reached the disk.
        if (::fsync(fd) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    } catch (const std::system_error& e) {
        ::close(fd);
        ::unlink(temporary.c_str());
        // close and unlink may have changed errno, so the error that was caught is put back for
        // the message.
        errno = e.code().value();
        fail(path, "cannot write " + temporary);
    }
    // close can report a late write error; the rename is then skipped and the old file stays.
    if (::close(fd) != 0 || ::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        errno = error;
        fail(path, "cannot put the new file in place");
    }
    // The rename is durable only once the folder is on disk as well.
    const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failures from here on are ignored, since the new file is already in place.
    if (folder_fd >= 0) {
        ::fsync(folder_fd);
        ::close(folder_fd);
    }
}

}  // namespace accessgate
