#pragma once
// accessgate-setup: sets the password and the exit key in the settings file, shows the
// settings and runs the gate's start-up checks on them. The executable only wires this to
// the process; tests drive it directly.
#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings.h"
#include "setup/secret_prompt.h"

namespace accessgate {

namespace setup_status {
inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;       // the command could not do its work, or check failed
inline constexpr int kUsage = 2;        // a bad command line
inline constexpr int kCancelled = 130;  // Ctrl-C or the end of input at a password prompt
}  // namespace setup_status

struct SetupContext {
    std::ostream& out;
    std::ostream& err;
    // Opens the password source; called only by the password command, so that the other
    // commands run without a terminal.
    std::function<std::unique_ptr<SecretInput>()> open_secrets;
    EnvLookup env = process_getenv;
    // yescrypt cost of new hashes; 0 = library default. Tests use kCheapestYescryptCost.
    unsigned long hash_cost = 0;
};

// Runs accessgate-setup with `args` (without the program name); returns the exit status.
int run_setup(const std::vector<std::string>& args, SetupContext& context);

}  // namespace accessgate
