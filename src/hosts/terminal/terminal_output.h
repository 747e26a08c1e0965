#pragma once
// The terminal's output on a descriptor of the program's own, non-blocking, so that a
// terminal that takes nothing (its reader stopped, a full line) never holds the program:
// while a write waits, the signals are watched too, and the way out gives up after a
// bound. Non-blocking mode is set on a new open of the terminal, never on the standard
// output the program shares with its shell.
#include <functional>
#include <string_view>

namespace accessgate {

class TerminalOutput {
  public:
    // Opens the terminal of `fd` again, non-blocking; when that is refused, writes to
    // `fd` itself, blocking.
    explicit TerminalOutput(int fd);
    ~TerminalOutput();
    TerminalOutput(const TerminalOutput&) = delete;
    TerminalOutput& operator=(const TerminalOutput&) = delete;

    int fd() const { return fd_; }

    // Writes all of `bytes`. While the terminal takes nothing, waits on it and on
    // `wake_fd`, and calls `on_wake` when that is readable (it may throw to end the
    // wait). False when the terminal is gone.
    bool write_all(std::string_view bytes, int wake_fd, const std::function<void()>& on_wake);
    // Writes what the terminal takes within `limit_ms`; false when it took less.
    bool write_within(std::string_view bytes, int limit_ms);

  private:
    int fd_ = -1;
    bool owned_ = false;
};

}  // namespace accessgate
