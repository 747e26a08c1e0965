// Loaded with LD_PRELOAD into a program under test: right after the program makes a
// folder named $SWAP_FOLDER_NAME (mkdir or mkdirat), the folder is replaced by a symbolic
// link to $SWAP_FOLDER_TARGET. This is the race that a user who owns the parent folder
// can run against a root process between its mkdir and whatever it does next, won every
// time instead of now and then.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

std::string_view last_part(const char* path) {
    std::string_view p(path);
    while (p.size() > 1 && p.back() == '/') {
        p.remove_suffix(1);
    }
    const std::size_t slash = p.rfind('/');
    return slash == std::string_view::npos ? p : p.substr(slash + 1);
}

void swap_if_named(int dirfd, const char* path) {
    const char* name = std::getenv("SWAP_FOLDER_NAME");
    const char* target = std::getenv("SWAP_FOLDER_TARGET");
    if (name == nullptr || target == nullptr || last_part(path) != name) {
        return;
    }
    // A link that cannot be made leaves no folder: the program under test then meets
    // a missing folder instead, which it must also refuse.
    if (::unlinkat(dirfd, path, AT_REMOVEDIR) == 0 && ::symlinkat(target, dirfd, path) != 0) {
        return;
    }
}

}  // namespace

extern "C" int mkdirat(int dirfd, const char* path, mode_t mode) {
    using Real = int (*)(int, const char*, mode_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkdirat"));
    const int result = real(dirfd, path, mode);
    if (result == 0) {
        swap_if_named(dirfd, path);
    }
    return result;
}

extern "C" int mkdir(const char* path, mode_t mode) {
    using Real = int (*)(const char*, mode_t);
    static const auto real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "mkdir"));
    const int result = real(path, mode);
    if (result == 0) {
        swap_if_named(AT_FDCWD, path);
    }
    return result;
}
