#pragma once
// The frame's error state: the first real-number fault waiting to be raised, and
// where in the gate's code the current service call stands.
#include <cstdint>

namespace accessgate {

class ErrorState {
  public:
    // Records a real-number fault; only the first one counts until it is raised.
    void record_real_fault(int code) {
        if (pending_real_error_ == 0) {
            pending_real_error_ = static_cast<std::uint8_t>(code);
        }
    }
    // Raises the recorded fault as a RuntimeError, if there is one.
    void check_real_error();
    int pending_real_error() const { return pending_real_error_; }
    // Takes the pending fault (0 if none), clearing it.
    int take_pending() {
        const int code = pending_real_error_;
        pending_real_error_ = 0;
        return code;
    }
    void reset() { *this = ErrorState{}; }

    // The gate's source line of the service call in progress, 0 when unknown.
    std::uint32_t call_location = 0;

  private:
    std::uint8_t pending_real_error_ = 0;
};

}  // namespace accessgate
