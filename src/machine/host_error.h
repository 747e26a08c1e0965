#pragma once
// A failure of the real host (no terminal, an unknown terminal type, a refused system
// call), with one line that says what went wrong.
#include <stdexcept>

namespace accessgate {

class HostError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace accessgate
