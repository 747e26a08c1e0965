#pragma once
// A failure of the real host (no terminal, an unknown terminal type, a refused system
// call), with one line that says what went wrong, and whether the terminal is gone.
#include <stdexcept>
#include <string>

namespace accessgate {

class HostError : public std::runtime_error {
  public:
    explicit HostError(const std::string& message, bool terminal_lost = false)
        : std::runtime_error(message), terminal_lost_(terminal_lost) {}

    // The terminal hung up or went away under the program.
    bool terminal_lost() const { return terminal_lost_; }

  private:
    bool terminal_lost_;
};

}  // namespace accessgate
