// pty_driver: runs a program on a pseudo-terminal of its own and drives it from a
// small script on standard input, timing what the program writes with the
// monotonic clock (microsecond resolution). The benchmarks use it for the time from
// exec to the first frame, for the length of a pause on the real executable and for
// the peak resident size of a whole run (from wait4).
//
//   pty_driver [--rows 25] [--cols 80] [--log FILE] -- PROGRAM [ARGS...] < SCRIPT
//
// Script commands, one a line (TEXT takes the escapes \r \n \e \\ and \xHH):
//   expect TEXT [TIMEOUT]  wait until TEXT shows in the output since the last match
//   send TEXT              type TEXT
//   gap MIN TIMEOUT        wait for output that follows at least MIN seconds of silence
//   quiet SECONDS          wait until the output has been silent that long
//   sleep SECONDS          keep reading output for that long
//   sample                 CPU, context switches and resident size of the program
//   exit [TIMEOUT]         wait for the program to end
//   kill                   send SIGTERM to the program
//   raw [TIMEOUT]          wait until the terminal's echo and signal keys are off
//                          (spins on the settings: the time is the figure)
// First comes "exec_monotonic SECONDS", the exec's CLOCK_MONOTONIC instant; then every
// command prints one line with its time in seconds since the exec. A command
// that times out prints "timeout" and ends the driver with status 1.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The search window keeps this much of the newest output.
constexpr std::size_t kWindowBytes = 1 << 16;
// The cursor position query, answered as a terminal would, at the top left.
constexpr std::string_view kCursorQuery = "\x1b[6n";
constexpr std::string_view kCursorReply = "\x1b[1;1R";

double now_seconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 >= text.size()) {
            out.push_back(text[i]);
            continue;
        }
        const char c = text[++i];
        if (c == 'r') {
            out.push_back('\r');
        } else if (c == 'n') {
            out.push_back('\n');
        } else if (c == 'e') {
            out.push_back('\x1b');
        } else if (c == 'x' && i + 2 < text.size() + 1) {
            out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

struct ProcessSample {
    long cpu_ticks = 0;  // utime + stime
    long voluntary_switches = 0;
    long involuntary_switches = 0;
    long rss_kb = 0;
    long hwm_kb = 0;
};

long status_field(const std::string& path, const std::string& name) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::atol(line.c_str() + name.size() + 1);
        }
    }
    return 0;
}

ProcessSample sample_process(pid_t pid) {
    ProcessSample s;
    const std::string base = "/proc/" + std::to_string(pid);
    std::ifstream stat(base + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Fields after the command name (which may hold blanks) start after the last ')'.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::vector<std::string> f;
    std::string word;
    while (fields >> word) {
        f.push_back(word);
    }
    if (f.size() > 12) {
        s.cpu_ticks = std::atol(f[11].c_str()) + std::atol(f[12].c_str());  // fields 14, 15
    }
    if (DIR* tasks = opendir((base + "/task").c_str())) {
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] == '.') {
                continue;
            }
            const std::string task = base + "/task/" + entry->d_name + "/status";
            s.voluntary_switches += status_field(task, "voluntary_ctxt_switches");
            s.involuntary_switches += status_field(task, "nonvoluntary_ctxt_switches");
        }
        closedir(tasks);
    }
    s.rss_kb = status_field(base + "/status", "VmRSS");
    s.hwm_kb = status_field(base + "/status", "VmHWM");
    return s;
}

class Driver {
  public:
    Driver(int master, pid_t child, double exec_at, std::ofstream* log)
        : master_(master), child_(child), exec_at_(exec_at), log_(log) {}

    int run(std::istream& script) {
        // The exec's own CLOCK_MONOTONIC instant, for times taken by other programs.
        std::printf("exec_monotonic %.6f\n", exec_at_);
        std::fflush(stdout);
        std::string line;
        while (std::getline(script, line)) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            std::istringstream words(line);
            std::string command;
            words >> command;
            std::string rest;
            std::getline(words >> std::ws, rest);
            if (!execute(command, rest)) {
                std::cout << "timeout " << line << '\n';
                kill(child_, SIGKILL);
                return 1;
            }
        }
        return 0;
    }

    void report_first_output() const {
        if (first_output_at_ > 0) {
            std::cout << "first_output " << since_exec(first_output_at_) << " bytes "
                      << first_read_bytes_ << '\n';
        }
    }

  private:
    double since_exec(double t) const { return t - exec_at_; }

    bool execute(const std::string& command, const std::string& rest) {
        std::istringstream args(rest);
        if (command == "expect") {
            std::string text;
            double timeout = 10;
            // The text is the first word; a number after it is the timeout.
            args >> text >> timeout;
            return expect(unescape(text), timeout);
        }
        if (command == "send") {
            const std::string bytes = unescape(rest);
            const double at = now_seconds();
            if (write(master_, bytes.data(), bytes.size()) < 0) {
                std::perror("pty_driver: write");
            }
            std::cout << "send " << since_exec(at) << '\n';
            return true;
        }
        if (command == "gap") {
            double min_silence = 0.1;
            double timeout = 10;
            args >> min_silence >> timeout;
            return gap(min_silence, timeout);
        }
        if (command == "quiet") {
            double seconds = 0.1;
            args >> seconds;
            return quiet(seconds);
        }
        if (command == "sleep") {
            double seconds = 0;
            args >> seconds;
            pump_until(now_seconds() + seconds);
            std::cout << "sleep " << since_exec(now_seconds()) << '\n';
            return true;
        }
        if (command == "sample") {
            const ProcessSample s = sample_process(child_);
            std::cout << "sample " << since_exec(now_seconds()) << " cpu_ticks " << s.cpu_ticks
                      << " voluntary " << s.voluntary_switches << " involuntary "
                      << s.involuntary_switches << " rss_kb " << s.rss_kb << " hwm_kb " << s.hwm_kb
                      << '\n';
            return true;
        }
        if (command == "raw") {
            double timeout = 10;
            args >> timeout;
            return wait_raw(timeout);
        }
        if (command == "kill") {
            kill(child_, SIGTERM);
            std::cout << "kill " << since_exec(now_seconds()) << '\n';
            return true;
        }
        if (command == "exit") {
            double timeout = 10;
            args >> timeout;
            return wait_exit(timeout);
        }
        std::cerr << "pty_driver: unknown command '" << command << "'\n";
        return false;
    }

    // The pseudo-terminal's master reports the settings of its terminal side.
    bool wait_raw(double timeout) {
        const double deadline = now_seconds() + timeout;
        termios modes{};
        while (now_seconds() < deadline) {
            if (tcgetattr(master_, &modes) == 0 && (modes.c_lflag & (ISIG | ECHO)) == 0) {
                std::cout << "raw " << since_exec(now_seconds()) << '\n';
                return true;
            }
        }
        std::cout << "timeout raw\n";
        return false;
    }

    // Reads what is there or arrives before `deadline`; false at the deadline.
    bool pump_once(double deadline) {
        const double left = deadline - now_seconds();
        if (left <= 0 || master_closed_) {
            return false;
        }
        pollfd p{master_, POLLIN, 0};
        const int ready = poll(&p, 1, static_cast<int>(left * 1000) + 1);
        if (ready <= 0) {
            return false;
        }
        char buffer[8192];
        const ssize_t n = read(master_, buffer, sizeof buffer);
        const double at = now_seconds();
        if (n <= 0) {
            master_closed_ = true;  // EIO once the program closed the terminal
            return false;
        }
        if (first_output_at_ == 0) {
            first_output_at_ = at;
            first_read_bytes_ = static_cast<std::size_t>(n);
        }
        last_output_at_ = at;
        last_read_bytes_ = static_cast<std::size_t>(n);
        window_.append(buffer, static_cast<std::size_t>(n));
        if (log_ != nullptr) {
            log_->write(buffer, n);
        }
        answer_queries();
        if (window_.size() > kWindowBytes) {
            window_.erase(0, window_.size() - kWindowBytes);
            answered_to_ = 0;
        }
        return true;
    }

    void answer_queries() {
        std::size_t at = window_.find(kCursorQuery, answered_to_);
        while (at != std::string::npos) {
            if (write(master_, kCursorReply.data(), kCursorReply.size()) < 0) {
                std::perror("pty_driver: write");
            }
            answered_to_ = at + kCursorQuery.size();
            at = window_.find(kCursorQuery, answered_to_);
        }
    }

    void pump_until(double deadline) {
        while (now_seconds() < deadline) {
            if (!pump_once(deadline) && master_closed_) {
                return;
            }
        }
    }

    bool expect(const std::string& text, double timeout) {
        const double deadline = now_seconds() + timeout;
        for (;;) {
            const std::size_t found = window_.find(text);
            if (found != std::string::npos) {
                window_.erase(0, found + text.size());
                answered_to_ = 0;
                std::cout << "expect " << since_exec(last_output_at_) << " read_bytes "
                          << last_read_bytes_ << '\n';
                return true;
            }
            if (!pump_once(deadline) && (master_closed_ || now_seconds() >= deadline)) {
                return false;
            }
        }
    }

    bool gap(double min_silence, double timeout) {
        const double deadline = now_seconds() + timeout;
        double silent_since = last_output_at_ > 0 ? last_output_at_ : now_seconds();
        for (;;) {
            const double before = last_output_at_;
            if (!pump_once(deadline)) {
                return false;
            }
            if (last_output_at_ - silent_since >= min_silence) {
                std::cout << "gap " << since_exec(before) << " next " << since_exec(last_output_at_)
                          << " silence " << last_output_at_ - before << '\n';
                return true;
            }
            silent_since = last_output_at_;
        }
    }

    bool quiet(double seconds) {
        for (;;) {
            const double since = last_output_at_ > 0 ? last_output_at_ : now_seconds();
            if (!pump_once(std::max(since, now_seconds()) + seconds)) {
                std::cout << "quiet " << since_exec(now_seconds()) << '\n';
                return true;
            }
        }
    }

    bool wait_exit(double timeout) {
        const double deadline = now_seconds() + timeout;
        for (;;) {
            int status = 0;
            rusage usage{};
            const pid_t done = wait4(child_, &status, WNOHANG, &usage);
            if (done == child_) {
                std::cout << "exit " << since_exec(now_seconds()) << " status "
                          << (WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status))
                          << " maxrss_kb " << usage.ru_maxrss << " user_s "
                          << static_cast<double>(usage.ru_utime.tv_sec) +
                                 static_cast<double>(usage.ru_utime.tv_usec) / 1e6
                          << " sys_s "
                          << static_cast<double>(usage.ru_stime.tv_sec) +
                                 static_cast<double>(usage.ru_stime.tv_usec) / 1e6
                          << '\n';
                return true;
            }
            if (now_seconds() >= deadline) {
                return false;
            }
            if (!pump_once(std::min(deadline, now_seconds() + 0.01))) {
                usleep(1000);
            }
        }
    }

    int master_;
    pid_t child_;
    double exec_at_;
    std::ofstream* log_;
    std::string window_;
    std::size_t answered_to_ = 0;
    double first_output_at_ = 0;
    std::size_t first_read_bytes_ = 0;
    double last_output_at_ = 0;
    std::size_t last_read_bytes_ = 0;
    bool master_closed_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    winsize size{25, 80, 0, 0};
    std::string log_path;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--rows" && i + 1 < argc) {
            size.ws_row = static_cast<unsigned short>(std::atoi(argv[++i]));
        } else if (arg == "--cols" && i + 1 < argc) {
            size.ws_col = static_cast<unsigned short>(std::atoi(argv[++i]));
        } else if (arg == "--log" && i + 1 < argc) {
            log_path = argv[++i];
        } else {
            break;
        }
    }
    if (i >= argc) {
        std::cerr << "usage: pty_driver [--rows R] [--cols C] [--log FILE] -- PROGRAM [ARGS...]\n";
        return 2;
    }
    // The child sends the time just before its exec through this pipe.
    int stamp[2];
    if (pipe2(stamp, O_CLOEXEC) != 0) {
        std::perror("pty_driver: pipe");
        return 1;
    }
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("pty_driver: forkpty");
        return 1;
    }
    if (child == 0) {
        const double at = now_seconds();
        if (write(stamp[1], &at, sizeof at) < 0) {
            _exit(126);
        }
        execvp(argv[i], argv + i);
        _exit(127);
    }
    close(stamp[1]);
    double exec_at = 0;
    if (read(stamp[0], &exec_at, sizeof exec_at) != sizeof exec_at) {
        std::cerr << "pty_driver: the child did not start\n";
        return 1;
    }
    close(stamp[0]);
    std::ofstream log;
    if (!log_path.empty()) {
        log.open(log_path, std::ios::binary);
    }
    std::cout.setf(std::ios::fixed);
    std::cout.precision(6);
    Driver driver(master, child, exec_at, log.is_open() ? &log : nullptr);
    const int status = driver.run(std::cin);
    driver.report_first_output();
    return status;
}
