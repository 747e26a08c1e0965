/*
 * Moves the gate from the user's console to a free one and back. take() finds and shows the spare,
 * then puts it in place of standard input and output, so code that uses those descriptors works on
 * the spare unchanged. The object owns copies of the old descriptors and a control descriptor on
 * the user's console, and its destructor undoes the steps. From before the first switch until the
 * user's console is back, arm_return covers a fatal signal.
 */
#include "linux_console/spare_console.h"

#include <fcntl.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>
#include <utmpx.h>

#include <csignal>

#include <cerrno>
#include <cstring>
#include <string>

#include "linux_console/console_signals.h"
#include "linux_console/virtual_console.h"
#include "os/host_error.h"

namespace accessgate {

namespace {

[[noreturn]] void refuse(const std::string& what, int error) {
    throw HostError("--all-consoles: " + what + ": " + std::strerror(error));
}

// Shows console `number` and waits until the kernel has switched to it.
bool show(int fd, int number) {
    return ioctl(fd, VT_ACTIVATE, number) == 0 && ioctl(fd, VT_WAITACTIVE, number) == 0;
}

}  // namespace

bool SpareConsole::wanted(int fd) {
    const auto number = virtual_console_number(fd);
    if (!number || geteuid() != 0) {
        return false;
    }
    const std::string line = "tty" + std::to_string(*number);
    bool found = false;
    setutxent();
    while (const utmpx* entry = getutxent()) {
        // An entry can outlast its session, so its process must still exist; EPERM also proves
        // that it does. The comparison includes the terminating null, so "tty1" does not match
        // "tty12".
        if (entry->ut_type == USER_PROCESS &&
            std::strncmp(entry->ut_line, line.c_str(), sizeof entry->ut_line) == 0 &&
            (kill(entry->ut_pid, 0) == 0 || errno == EPERM)) {
            found = true;
            break;
        }
    }
    endutxent();
    return found;
}

std::unique_ptr<SpareConsole> SpareConsole::take() {
    const auto user = virtual_console_number(STDIN_FILENO);
    if (!user || shown_virtual_console(STDIN_FILENO) != *user) {
        throw HostError("--all-consoles: the console is not the one shown");
    }
    // Numbered 3 or higher, so it can't land on a standard stream, and it still refers to the
    // user's console after dup2 replaces standard input.
    const int control = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    if (control < 0) {
        refuse("cannot keep the console", errno);
    }
    int spare = -1;
    if (ioctl(control, VT_OPENQRY, &spare) != 0 || spare < 1) {
        const int error = errno != 0 ? errno : EBUSY;
        close(control);
        refuse("no free console to lock from", error);
    }
    const std::string path = "/dev/tty" + std::to_string(spare);
    // The controlling terminal stays the user's console; root may hold the spare anyway.
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        close(control);
        refuse("cannot open " + path, error);
    }
    const int saved_in = fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 3);
    const int saved_out = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    // Armed before the switch, so a fatal signal in the middle of it still brings the user's
    // console back.
    console_signals::arm_return(control, *user);
    if (saved_in < 0 || saved_out < 0 || !show(control, spare)) {
        const int error = errno;
        console_signals::disarm_return();
        // The switch may have gone through even though waiting for it failed, so the user's
        // console is shown again in any case.
        show(control, *user);
        for (const int open_fd : {saved_in, saved_out, fd, control}) {
            if (open_fd >= 0) {
                close(open_fd);
            }
        }
        refuse("cannot show " + path, error);
    }
    dup2(fd, STDIN_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
    return std::unique_ptr<SpareConsole>(
        new SpareConsole(control, *user, spare, saved_in, saved_out));
}

SpareConsole::~SpareConsole() {
    // The spare's last descriptors closed, so that the kernel can free it once it is
    // no longer shown.
    dup2(saved_in_, STDIN_FILENO);
    dup2(saved_out_, STDOUT_FILENO);
    close(saved_in_);
    close(saved_out_);
    // Switching must have been given back by now, or this move would be refused. The return is
    // disarmed only afterwards, so a signal during the switch is still covered.
    show(control_fd_, user_number_);
    console_signals::disarm_return();
    // Possible only once the spare is neither shown nor open, hence after the dup2 calls and the
    // switch.
    ioctl(control_fd_, VT_DISALLOCATE, spare_number_);
    close(control_fd_);
}

}  // namespace accessgate
