/*
 * Answers questions about text consoles: device numbers and VT_GETSTATE for descriptors, a strict
 * parse for names, the kernel's input device list for the speaker. The functions share no state
 * and don't call each other. A failed call or an unreadable list comes back as nullopt or false,
 * with no reason given.
 */
#include "linux_console/virtual_console.h"

#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <charconv>
#include <fstream>
#include <string>

namespace accessgate {

namespace {

constexpr unsigned kTtyMajor = 4;  // /dev/tty0 to /dev/tty63, then the serial ports
constexpr const char* kInputDevices = "/proc/bus/input/devices";

}  // namespace

std::optional<int> virtual_console_number(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode) || major(st.st_rdev) != kTtyMajor) {
        return std::nullopt;
    }
    const unsigned minor_number = minor(st.st_rdev);
    if (minor_number < 1 || minor_number > static_cast<unsigned>(kLastVirtualConsole)) {
        return std::nullopt;  // tty0 is "the console shown", not one of its own
    }
    // The device number alone is not enough: the descriptor must also answer a console ioctl. Only
    // its success counts here, not the state it fills in.
    vt_stat state{};
    if (ioctl(fd, VT_GETSTATE, &state) != 0) {
        return std::nullopt;
    }
    return static_cast<int>(minor_number);
}

std::optional<int> virtual_console_named(std::string_view name) {
    constexpr std::string_view kPrefix = "tty";
    if (!name.starts_with(kPrefix)) {
        return std::nullopt;
    }
    name.remove_prefix(kPrefix.size());
    int number = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    // Parsing stops at the first non-digit, so "tty1x" fails the end check; "tty" has no digits
    // and is an error; "tty0" and "tty64" fail the range. "tty07" passes as 7.
    if (error != std::errc() || end != name.data() + name.size() || number < 1 ||
        number > kLastVirtualConsole) {
        return std::nullopt;
    }
    return number;
}

std::optional<int> shown_virtual_console(int fd) {
    vt_stat state{};
    if (ioctl(fd, VT_GETSTATE, &state) != 0) {
        return std::nullopt;
    }
    return static_cast<int>(state.v_active);
}

bool console_speaker_present() {
    // Each device's capabilities are lines "B: NAME=bits"; a sound device has SND.
    std::ifstream devices(kInputDevices);
    std::string line;
    while (std::getline(devices, line)) {
        if (line.rfind("B: SND=", 0) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace accessgate
