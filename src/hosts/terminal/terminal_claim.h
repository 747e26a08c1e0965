#pragma once
// The user's terminal, taken at the very start of the gate: before the settings are read
// and before any password hash is computed, the keyboard's echo, line editing and signal
// keys are off, so that nothing typed while the gate starts is shown in the clear and no
// Ctrl-Z or Ctrl-C reaches it as a signal. Keys typed meanwhile stay queued, in order.
// Started by the accessgate command, the gate finds the terminal taken already and
// adopts it with the settings the command found.
#include <cstddef>
#include <optional>

#include "terminal/tty_mode.h"

namespace accessgate {

class TerminalClaim {
  public:
    // The terminal on standard input as the accessgate command took it for this
    // program; nullopt when it did not (or its record does not fit this terminal as it
    // stands). Removes the record from the environment either way. Arms the emergency
    // restore with the settings the command found.
    static std::optional<TerminalClaim> adopt();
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
    // The bytes that were waiting when the terminal was taken: the found settings
    // translated them as they came (see as_typed()).
    std::size_t queued_bytes() const { return queued_bytes_; }
    // Whoever took the terminal restores it from now on.
    void hand_over() { tty_.reset(); }

  private:
    TerminalClaim(TtyMode tty, std::size_t queued_bytes) : tty_(tty), queued_bytes_(queued_bytes) {}
    std::optional<TtyMode> tty_;
    std::size_t queued_bytes_ = 0;
};

}  // namespace accessgate
