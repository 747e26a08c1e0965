#pragma once
// Reading a small regular file so that what is checked is what is read: the folder is
// opened first and the file relative to it, without following a symbolic link and
// without waiting (a FIFO in the file's place must not block the open); only a regular
// file is read, and its owner and mode, and its folder's, come from the open
// descriptors.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace accessgate {

struct OwnerAndMode {
    uid_t owner = 0;
    mode_t mode = 0;  // permission bits (st_mode & 07777 is enough)

    static OwnerAndMode of(const struct stat& st) { return {st.st_uid, st.st_mode}; }
};

struct RegularFile {
    std::string bytes;
    OwnerAndMode file;
    OwnerAndMode folder;
};

// The file's bytes, at most `max_bytes` of them. Throws FileError.
RegularFile read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

// Whether anything is at `path`, a symbolic link counted as itself.
bool exists_or_is_link(const std::filesystem::path& path);

}  // namespace accessgate
