#include "os/replace_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "os/descriptor.h"
#include "os/fd_output.h"
#include "os/file_error.h"

// Root may replace a file on a path through folders that other users can change.
// So nothing here acts on a path twice: every folder is opened relative to the one
// before it, a new folder is made (mkdirat) and then opened without following a link,
// and its mode is set on the open descriptor; the file is written, renamed and synced
// relative to its open folder. A symbolic link on the way is followed only where nobody
// but the running user and root could have planted it.

namespace accessgate {
namespace {

constexpr mode_t kPrivateFile = 0600;
constexpr mode_t kSystemWideFile = 0644;
constexpr mode_t kPrivateFolder = 0700;
constexpr uid_t kRoot = 0;
// How often a temporary name is drawn again when one is taken.
constexpr int kTemporaryNameTries = 100;

// `what` failed, for the reason errno gives.
[[noreturn]] void fail(std::string_view what) {
    throw FileError(FileError::Kind::other, std::string(what) + ": " + std::strerror(errno));
}

[[noreturn]] void refuse(std::string_view what) {
    throw FileError(FileError::Kind::other, std::string(what));
}

std::filesystem::path folder_of(const std::filesystem::path& path) {
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Whether only the running user and root can change the folder open at `fd`: then a
// link in it is as trustworthy as the folder.
bool only_mine_or_roots(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && (st.st_uid == ::geteuid() || st.st_uid == kRoot) &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Opens the existing folder `name` in the folder open at `parent`. Invalid (errno
// ENOENT) when there is none.
Descriptor open_existing_folder(int parent, const std::string& name,
                                const std::filesystem::path& so_far) {
    Descriptor fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.valid() || (errno != ELOOP && errno != ENOTDIR)) {
        return fd;
    }
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(st.st_mode)) {
        errno = ENOTDIR;
        fail("cannot use " + so_far.string());
    }
    if (!only_mine_or_roots(parent)) {
        refuse(so_far.string() +
               " is a symbolic link in a folder that another user can change; "
               "name the folder it leads to instead");
    }
    return Descriptor(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

// Makes the folder `name` in the folder open at `parent` and opens it, mode 700. The new
// folder is opened without following a link and must be the running user's: whoever
// swaps another in its place between the two steps gets a refusal, never a chmod.
Descriptor make_folder(int parent, const std::string& name, const std::filesystem::path& so_far) {
    if (::mkdirat(parent, name.c_str(), kPrivateFolder) != 0) {
        if (errno == EEXIST) {
            // Made meanwhile by someone else: taken as an existing folder.
            Descriptor existing = open_existing_folder(parent, name, so_far);
            if (!existing.valid()) {
                fail("cannot open the folder " + so_far.string());
            }
            return existing;
        }
        fail("cannot create the folder " + so_far.string());
    }
    Descriptor fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || st.st_uid != ::geteuid()) {
        refuse("the new folder " + so_far.string() +
               " was replaced while it was made; nothing was written");
    }
    // Set on the open folder: the umask may have taken bits the owner needs.
    if (::fchmod(fd.get(), kPrivateFolder) != 0) {
        fail("cannot set the mode of the folder " + so_far.string());
    }
    return fd;
}

// Opens `folder` one step at a time, creating the folders that are missing.
Descriptor open_folders(const std::filesystem::path& folder) {
    std::filesystem::path so_far = folder.is_absolute() ? folder.root_path() : ".";
    Descriptor current(::open(so_far.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid()) {
        fail("cannot open the folder " + so_far.string());
    }
    for (const std::filesystem::path& part : folder.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") {
            continue;
        }
        so_far /= part;
        Descriptor next = open_existing_folder(current.get(), name, so_far);
        if (!next.valid() && errno == ENOENT) {
            next = make_folder(current.get(), name, so_far);
        }
        if (!next.valid()) {
            fail("cannot open the folder " + so_far.string());
        }
        current = std::move(next);
    }
    return current;
}

// A new file of a random name that begins with `prefix` in the folder open at `folder`,
// created with `mode`.
Descriptor make_temporary(int folder, std::string_view prefix, std::string& name, mode_t mode) {
    static constexpr char kLetters[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
        unsigned char random[8];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) {
            return Descriptor();
        }
        name = prefix;
        for (const unsigned char byte : random) {
            name += kLetters[byte % (sizeof kLetters - 1)];
        }
        Descriptor fd(::openat(folder, name.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.valid() || errno != EEXIST) {
            return fd;
        }
    }
    return Descriptor();
}

void write_all(int fd, std::string_view bytes) {
    if (!write_fully(fd, bytes)) {
        throw std::system_error(errno, std::generic_category());
    }
}

}  // namespace

void replace_file(const std::filesystem::path& path, std::string_view bytes,
                  std::string_view temporary_prefix) {
    const std::filesystem::path folder_path = folder_of(path);
    const std::string name = path.filename().string();
    if (name.empty() || name == "." || name == "..") {
        refuse("the path names a folder, not a file");
    }
    const Descriptor folder = open_folders(folder_path);

    // What is replaced is looked at itself, never through a link: only a regular file's
    // owner and mode count.
    struct stat old {};
    const bool replacing = ::fstatat(folder.get(), name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(old.st_mode);
    const bool as_root = ::geteuid() == kRoot;
    // A root-owned file that all may read (the system-wide one) stays so when root
    // replaces it; any other file is private to its owner.
    const bool system_wide =
        as_root && replacing && old.st_uid == kRoot && (old.st_mode & S_IROTH) != 0;
    const mode_t mode = system_wide ? kSystemWideFile : kPrivateFile;

    std::string temporary;
    const Descriptor fd = make_temporary(folder.get(), temporary_prefix, temporary, kPrivateFile);
    if (!fd.valid()) {
        fail("cannot create a temporary file in " + folder_path.string());
    }
    try {
        if (::fchmod(fd.get(), mode) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        // When root replaces another user's file, that user keeps it.
        if (as_root && replacing && old.st_uid != kRoot &&
            ::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
        write_all(fd.get(), bytes);
        if (::fsync(fd.get()) != 0) {
            throw std::system_error(errno, std::generic_category());
        }
    } catch (const std::system_error& e) {
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        errno = e.code().value();
        fail("cannot write " + (folder_path / temporary).string());
    }
    if (::renameat(folder.get(), temporary.c_str(), folder.get(), name.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder.get(), temporary.c_str(), 0);
        errno = error;
        fail("cannot put the new file in place");
    }
    // The rename is durable only once the folder is on disk as well.
    ::fsync(folder.get());
}

}  // namespace accessgate
