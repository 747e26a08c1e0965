/*
 * Asks the caller's lookup for four variables and reduces each value to yes, no or undecided by
 * its first character.
 */
#include "core/environment_switches.h"

#include <cctype>

namespace accessgate {

std::optional<bool> switch_value(const char* value) {
    if (value == nullptr) {
        return std::nullopt;
    }
    // An empty value yields its terminating zero and falls to the default. The cast keeps toupper
    // defined for bytes above 127.
    switch (std::toupper(static_cast<unsigned char>(value[0]))) {
        case 'Y':
        case 'T':
            return true;
        case 'N':
        case 'F':
            return false;
        default:
            return std::nullopt;
    }
}

EnvironmentSwitches read_environment_switches(const EnvironmentLookup& getenv) {
    EnvironmentSwitches switches;
    switches.coprocessor = switch_value(getenv("87"));
    switches.snow_check = switch_value(getenv("CGASNOWCHK"));
    // A no has no effect for these two: they only ever skip a hardware test.
    if (switch_value(getenv("HERC")) == true) {
        switches.hercules = true;
    }
    if (switch_value(getenv("VGA")) == true) {
        switches.vga = true;
    }
    return switches;
}

}  // namespace accessgate
