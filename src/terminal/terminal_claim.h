#pragma once
// The user's terminal, taken at the very start of the gate: before the settings are read
// and before any password hash is computed, the keyboard's echo, line editing and signal
// keys are off, so that nothing typed while the gate starts is shown in the clear and no
// Ctrl-Z or Ctrl-C reaches it as a signal. Keys typed meanwhile stay queued, in order.
#include <optional>

#include "terminal/tty_mode.h"

namespace accessgate {

class TerminalClaim {
  public:
    // Standard input and output must be a terminal; throws HostError otherwise, with
    // nothing changed. The emergency restore is armed with the settings found.
    static TerminalClaim take();
    // Gives the settings back unless the terminal was handed over.
    ~TerminalClaim();
    TerminalClaim(TerminalClaim&& other) noexcept;
    TerminalClaim(const TerminalClaim&) = delete;
    TerminalClaim& operator=(const TerminalClaim&) = delete;
    TerminalClaim& operator=(TerminalClaim&&) = delete;

    // The settings as found, for a start-up failure's message on a sane terminal.
    void release();
    // The terminal as it was found, raw now.
    const TtyMode& tty() const { return *tty_; }
    // Whoever took the terminal restores it from now on.
    void hand_over() { tty_.reset(); }

  private:
    explicit TerminalClaim(TtyMode tty) : tty_(tty) {}
    std::optional<TtyMode> tty_;
};

}  // namespace accessgate
