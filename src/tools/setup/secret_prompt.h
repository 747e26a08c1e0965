#pragma once
// Reading a secret line for accessgate-setup: from the terminal with the echo off, the
// terminal's modes restored on every way out, Ctrl-C and the other stop signals included.
#include <optional>
#include <string>
#include <string_view>

namespace accessgate {

// Where accessgate-setup gets the new password: the terminal, or a script in tests.
class SecretInput {
  public:
    virtual ~SecretInput() = default;
    // The line typed after `prompt`, without its line end; nullopt when the user cancelled
    // (Ctrl-C, Ctrl-\, Ctrl-Z, a hang-up, SIGTERM or the end of the input).
    virtual std::optional<std::string> read_secret(std::string_view prompt) = 0;
};

// The controlling terminal (/dev/tty), or standard input when that is a terminal. The
// line is edited by the terminal itself (canonical mode), only the echo is off.
class TerminalSecretInput : public SecretInput {
  public:
    // Throws SettingsError when there is no terminal.
    TerminalSecretInput();
    ~TerminalSecretInput() override;
    TerminalSecretInput(const TerminalSecretInput&) = delete;
    TerminalSecretInput& operator=(const TerminalSecretInput&) = delete;

    std::optional<std::string> read_secret(std::string_view prompt) override;

  private:
    int fd_ = -1;
    bool owns_fd_ = false;
};

}  // namespace accessgate
