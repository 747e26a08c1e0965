#include "program/host_choice.h"

namespace accessgate {

HostKind resolve_host(DisplaySettings::Host chosen, bool terminal_attached) {
    switch (chosen) {
        case DisplaySettings::Host::terminal:
            return HostKind::terminal;
        case DisplaySettings::Host::window:
            return HostKind::window;
        case DisplaySettings::Host::fullscreen:
            return HostKind::fullscreen;
        case DisplaySettings::Host::automatic:
            break;
    }
    return terminal_attached ? HostKind::terminal : HostKind::window;
}

}  // namespace accessgate
