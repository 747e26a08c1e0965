#pragma once
// The terminal's line settings while the program runs: no echo, no line editing, no
// signals from Ctrl-C, Ctrl-Z or Ctrl-\, no flow control, no CR/NL translation on
// input and no output processing. Set and restored with TCSANOW, never flushing, so
// keys typed before or during the program stay queued and arrive in order.
#include <termios.h>

#include <optional>

namespace accessgate {

// The raw settings made from the user's `saved` ones.
termios raw_tty_mode(const termios& saved);

class TtyMode {
  public:
    // The settings of terminal `fd` as found; nullopt when `fd` is not a terminal.
    static std::optional<TtyMode> capture(int fd);
    // Terminal `fd` as it was found earlier, before it was taken: `saved`.
    static TtyMode found(int fd, const termios& saved) { return TtyMode(fd, saved); }

    // Both return false when the terminal refused.
    bool enter_raw() const;
    bool restore() const;

    int fd() const { return fd_; }
    const termios& saved() const { return saved_; }

  private:
    TtyMode(int fd, const termios& saved) : fd_(fd), saved_(saved) {}
    int fd_;
    termios saved_;
};

}  // namespace accessgate
