#pragma once
// Which host shows the gate: the command line's choice over the settings file's, and
// "auto" resolved by whether a terminal is attached.
#include "settings/settings.h"

namespace accessgate {

enum class HostKind { terminal, window, fullscreen };

// The host for a choice: `automatic` is the terminal when standard input and output
// are one, a window otherwise.
HostKind resolve_host(DisplaySettings::Host chosen, bool terminal_attached);

}  // namespace accessgate
