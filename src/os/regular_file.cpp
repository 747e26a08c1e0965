/*
 * Reads a whole file into memory if it is a regular one within the caller's size limit, and notes
 * the owner and mode of the file and its folder. The folder is opened first and the file through
 * it; the checks then use the open descriptors, so they concern the very file that is read, even
 * if its name is given to another meanwhile. Refusals are thrown as FileError, whose kind tells
 * the caller which case it was.
 */
#include "os/regular_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "os/descriptor.h"
#include "os/file_error.h"
#include "os/interrupted.h"

namespace accessgate {
namespace {

[[noreturn]] void fail(FileError::Kind kind, const std::string& message) {
    throw FileError(kind, message);
}

// Takes the reason from errno, so it fits only right after a failed system call; refusals decided
// here use the overload above.
[[noreturn]] void fail(const std::string& what) {
    fail(FileError::Kind::other, what + ": " + std::strerror(errno));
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

RegularFile read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    const std::filesystem::path folder =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::filesystem::path name = path.filename();
    // "a/b" gives folder "a" and name "b", a bare "b" is sought in ".", but "a/" and an empty path
    // leave no name.
    if (name.empty()) {
        fail(FileError::Kind::other, "the path names a folder, not a file");
    }

    const Descriptor folder_fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder_fd.valid()) {
        if (errno == ENOENT) {
            fail(FileError::Kind::folder_missing, "its folder " + folder.string() + " is missing");
        }
        fail("cannot open its folder " + folder.string());
    }
    // O_NONBLOCK keeps a FIFO in the file's place from blocking the open; it is refused below.
    const Descriptor fd(::openat(folder_fd.get(), name.c_str(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            fail(FileError::Kind::file_missing, "it does not exist");
        }
        // O_NOFOLLOW makes the open fail this way for a link in the last part of the path only;
        // links among the folders are followed.
        if (errno == ELOOP) {
            fail(FileError::Kind::symbolic_link, "it is a symbolic link");
        }
        fail("cannot open it");
    }

    struct stat folder_stat {};
    struct stat file_stat {};
    if (::fstat(folder_fd.get(), &folder_stat) != 0 || ::fstat(fd.get(), &file_stat) != 0) {
        fail("cannot read its owner and mode");
    }
    if (!S_ISREG(file_stat.st_mode)) {
        fail(FileError::Kind::other,
             std::string("it is not a regular file but ") + kind_of(file_stat.st_mode));
    }
    const auto too_large = [&] {
        fail(FileError::Kind::too_large,
             "it is larger than " + std::to_string(max_bytes) + " bytes");
    };
    // Refuses by the reported size before anything is read; a file of exactly max_bytes passes.
    if (static_cast<std::size_t>(file_stat.st_size) > max_bytes) {
        too_large();
    }

    RegularFile file{{}, OwnerAndMode::of(file_stat), OwnerAndMode::of(folder_stat)};
    std::array<char, 4096> chunk{};
    for (;;) {
        const ssize_t got =
            retry_interrupted([&] { return ::read(fd.get(), chunk.data(), chunk.size()); });
        if (got < 0) {
            fail("cannot read it");
        }
        if (got == 0) {
            break;
        }
        file.bytes.append(chunk.data(), static_cast<std::size_t>(got));
        // The size seen may have been outgrown since (a file still being written).
        if (file.bytes.size() > max_bytes) {
            too_large();
        }
    }
    return file;
}

// lstat doesn't follow a link, so one whose target is missing counts as existing. Any failure
// gives false, a folder that may not be searched included.
bool exists_or_is_link(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace accessgate
