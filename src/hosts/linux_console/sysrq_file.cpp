/*
 * Reads and sets the kernel's SysRq switch with a fresh open per call, reporting failure as an
 * empty string or false.
 */
#include "linux_console/sysrq_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace accessgate {

std::string read_sysrq() {
    std::ifstream file(kSysrqFile);
    std::ostringstream text;
    text << file.rdbuf();
    return file ? text.str() : std::string();
}

bool write_sysrq(const std::string& value) {
    const int fd = open(kSysrqFile, O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A short write counts as a failure, as does the -1 of an error.
    const bool written =
        write(fd, value.data(), value.size()) == static_cast<ssize_t>(value.size());
    close(fd);
    return written;
}

}  // namespace accessgate
