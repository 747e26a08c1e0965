// The tests' own look at a Linux virtual console from inside the emulated PC, with the
// kernel's ioctls alone (nothing of the gate's code):
//   console_probe tone DIVISOR US   the speaker at DIVISOR for US microseconds (KIOCSOUND)
//   console_probe cmap              the palette map (GIO_CMAP) as 96 hex digits
//   console_probe setcmap HEX96     loads a palette map (PIO_CMAP), as setvtrgb does
//   console_probe mode              the console's switching: "auto" or "process"
//   console_probe shown             the number of the console shown (VT_GETSTATE)
//   console_probe sounding MS       waits up to MS milliseconds for the PC speaker to
//                                   sound; status 1 when it did not
// on the console given as standard input (sounding reads the speaker's port instead).
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: console_probe tone DIVISOR US | cmap | setcmap HEX96 | mode | shown | "
                 "sounding MS\n");
    return 2;
}

int fail(const char* what) {
    std::fprintf(stderr, "console_probe: %s: %s\n", what, std::strerror(errno));
    return 1;
}

int tone(unsigned long divisor, long us) {
    if (ioctl(STDIN_FILENO, KIOCSOUND, divisor) != 0) {
        return fail("KIOCSOUND");
    }
    timespec length{us / 1'000'000, (us % 1'000'000) * 1000};
    while (clock_nanosleep(CLOCK_MONOTONIC, 0, &length, &length) != 0) {
    }
    ioctl(STDIN_FILENO, KIOCSOUND, 0UL);
    return 0;
}

int print_cmap() {
    unsigned char map[48];
    if (ioctl(STDIN_FILENO, GIO_CMAP, map) != 0) {
        return fail("GIO_CMAP");
    }
    for (const unsigned char c : map) {
        std::printf("%02X", c);
    }
    std::printf("\n");
    return 0;
}

int set_cmap(const std::string& hex) {
    if (hex.size() != 96) {
        return usage();
    }
    unsigned char map[48];
    for (int i = 0; i < 48; ++i) {
        map[i] = static_cast<unsigned char>(std::stoi(hex.substr(i * 2, 2), nullptr, 16));
    }
    return ioctl(STDIN_FILENO, PIO_CMAP, map) == 0 ? 0 : fail("PIO_CMAP");
}

int print_shown() {
    vt_stat state{};
    if (ioctl(STDIN_FILENO, VT_GETSTATE, &state) != 0) {
        return fail("VT_GETSTATE");
    }
    std::printf("%d\n", state.v_active);
    return 0;
}

int print_mode() {
    vt_mode mode{};
    if (ioctl(STDIN_FILENO, VT_GETMODE, &mode) != 0) {
        return fail("VT_GETMODE");
    }
    std::printf("%s\n", mode.mode == VT_PROCESS ? "process" : "auto");
    return 0;
}

// The speaker sounds while port 0x61 has both its timer gate (bit 0) and its data
// enable (bit 1) set, as the kernel's driver sets them for a tone.
int wait_sounding(long ms) {
    const int port = open("/dev/port", O_RDONLY | O_CLOEXEC);
    if (port < 0) {
        return fail("/dev/port");
    }
    const timespec poll_step{0, 1'000'000};
    for (long waited = 0; waited <= ms; ++waited) {
        unsigned char bits = 0;
        if (pread(port, &bits, 1, 0x61) != 1) {
            close(port);
            return fail("port 0x61");
        }
        if ((bits & 3) == 3) {
            close(port);
            return 0;
        }
        nanosleep(&poll_step, nullptr);
    }
    close(port);
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "tone" && argc == 4) {
        return tone(std::strtoul(argv[2], nullptr, 10), std::strtol(argv[3], nullptr, 10));
    }
    if (command == "cmap" && argc == 2) {
        return print_cmap();
    }
    if (command == "setcmap" && argc == 3) {
        return set_cmap(argv[2]);
    }
    if (command == "mode" && argc == 2) {
        return print_mode();
    }
    if (command == "shown" && argc == 2) {
        return print_shown();
    }
    if (command == "sounding" && argc == 3) {
        return wait_sounding(std::strtol(argv[2], nullptr, 10));
    }
    return usage();
}
