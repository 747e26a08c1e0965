#pragma once
// The gate as the locker's child: started with the window to draw into and a pipe on
// its standard input for the keys, in a session of its own, so that nothing from the
// terminal the locker came from reaches it.
#include <sys/types.h>

#include <chrono>
#include <string>

#include "screen_lock_rules/locked_key.h"

namespace accessgate {

class GateChild {
  public:
    // Starts `gate --lock-screen-window=WINDOW`. Throws std::system_error when the
    // process or the pipe cannot be made; an exec that fails ends the child with 127.
    GateChild(const std::string& gate, unsigned long window);
    ~GateChild();  // closes the keys' pipe; the process is the caller's to wait for
    GateChild(const GateChild&) = delete;
    GateChild& operator=(const GateChild&) = delete;

    pid_t pid() const { return pid_; }
    std::chrono::steady_clock::time_point started() const { return started_; }
    // Passes one key. Never waits: a gate that reads no keys loses them, and one that
    // has gone loses nothing that matters.
    void pass(LockedKey key);

  private:
    pid_t pid_ = -1;
    int keys_fd_ = -1;
    std::chrono::steady_clock::time_point started_;
};

}  // namespace accessgate
