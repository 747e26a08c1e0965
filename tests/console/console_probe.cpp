// The tests' own look at a Linux virtual console from inside the emulated PC, with the
// kernel's ioctls alone (nothing of the gate's code):
//   console_probe tone DIVISOR US   the speaker at DIVISOR for US microseconds (KIOCSOUND)
//   console_probe cmap              the palette map (GIO_CMAP) as 96 hex digits
//   console_probe setcmap HEX96     loads a palette map (PIO_CMAP), as setvtrgb does
//   console_probe mode              the console's switching: "auto" or "process"
//   console_probe shown             the number of the console shown (VT_GETSTATE)
//   console_probe sounding MS       waits up to MS milliseconds for the PC speaker to
//                                   sound; status 1 when it did not
//   console_probe switches PROCS MS tries to switch to console 2 every few milliseconds
//                                   while it watches whether a gate runs (a process
//                                   "accessgate" among the pids of the cgroup.procs file
//                                   PROCS); ends MS milliseconds on, or two seconds after
//                                   the first time without a gate ended, and prints
//                                   "attempts N switched K gaps G gap_ms T": T the
//                                   longest time without a gate, on this machine's clock
// on the console given as standard input (sounding reads the speaker's port, switches
// console 2, /dev/tty2, which no unit hangs up).
#include <fcntl.h>
#include <linux/kd.h>
#include <linux/vt.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: console_probe tone DIVISOR US | cmap | setcmap HEX96 | mode | shown | "
                 "sounding MS | switches PROCS MS\n");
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

double now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

void pause_ms(long ms) {
    const timespec step{0, ms * 1'000'000};
    nanosleep(&step, nullptr);
}

// Whether a living process named accessgate is among the pids of `procs`.
bool gate_runs(const std::string& procs) {
    std::ifstream pids(procs);
    std::string pid;
    while (pids >> pid) {
        std::ifstream stat("/proc/" + pid + "/stat");
        std::string line;
        std::getline(stat, line);
        // PID (COMM) STATE ...: a zombie (Z) or a dead task (X) runs no more.
        const auto open = line.find('(');
        const auto close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close + 2 >= line.size()) {
            continue;
        }
        const char state = line[close + 2];
        if (line.substr(open + 1, close - open - 1) == "accessgate" && state != 'Z' &&
            state != 'X') {
            return true;
        }
    }
    return false;
}

// Console 2, opened afresh when a hang-up made the old descriptor useless.
class SecondConsole {
  public:
    ~SecondConsole() { close_it(); }
    int shown() {
        vt_stat state{};
        for (int tries = 0; tries < 2; ++tries) {
            if (ensure() && ioctl(fd_, VT_GETSTATE, &state) == 0) {
                return state.v_active;
            }
            close_it();
        }
        return 0;
    }
    void activate(int number) {
        if (ensure() && ioctl(fd_, VT_ACTIVATE, number) != 0) {
            close_it();
            if (ensure()) {
                ioctl(fd_, VT_ACTIVATE, number);
            }
        }
    }

  private:
    bool ensure() {
        if (fd_ < 0) {
            fd_ = open("/dev/tty2", O_RDWR | O_NOCTTY | O_CLOEXEC);
        }
        return fd_ >= 0;
    }
    void close_it() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
    }
    int fd_ = -1;
};

int watch_switches(const std::string& procs, long ms) {
    constexpr double kAfterGap = 2000;  // tries kept up once a gate runs again
    constexpr long kStepMs = 2;
    SecondConsole console;
    const double start = now_ms();
    long attempts = 0;
    long switched = 0;
    long gaps = 0;
    double longest_gap = 0;
    double gap_began = -1;
    double gap_ended = -1;
    bool was_running = gate_runs(procs);
    if (!was_running) {
        gap_began = start;
    }
    while (now_ms() - start < static_cast<double>(ms) &&
           (gap_ended < 0 || now_ms() - gap_ended < kAfterGap)) {
        console.activate(2);
        ++attempts;
        pause_ms(kStepMs);
        bool away = console.shown() == 2;
        const bool running = gate_runs(procs);
        const double now = now_ms();
        if (running && !was_running) {
            longest_gap = std::max(longest_gap, now - gap_began);
            ++gaps;
            gap_ended = now;
        } else if (!running && was_running) {
            gap_began = now;
        }
        was_running = running;
        pause_ms(kStepMs);
        away = away || console.shown() == 2;
        if (away) {
            ++switched;
            // Back to the gate's console, so that a gate that comes finds it shown.
            for (int tries = 0; tries < 100 && console.shown() != 1; ++tries) {
                console.activate(1);
                pause_ms(kStepMs);
            }
        }
    }
    if (!was_running) {
        longest_gap = std::max(longest_gap, now_ms() - gap_began);
    }
    std::printf("attempts %ld switched %ld gaps %ld gap_ms %.0f\n", attempts, switched, gaps,
                longest_gap);
    return 0;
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
    if (command == "switches" && argc == 4) {
        return watch_switches(argv[2], std::strtol(argv[3], nullptr, 10));
    }
    if (command == "sounding" && argc == 3) {
        return wait_sounding(std::strtol(argv[2], nullptr, 10));
    }
    return usage();
}
