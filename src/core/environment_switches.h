#pragma once
// The four environment switches read at start-up. On the PC they pick the numeric
// coprocessor and override display-adapter detection; this host has one arithmetic
// back end and no display adapter, so they are read, kept and have no effect.
#include <functional>
#include <optional>

namespace accessgate {

struct EnvironmentSwitches {
    std::optional<bool> coprocessor;  // "87"
    std::optional<bool> snow_check;   // "CGASNOWCHK"
    std::optional<bool> hercules;     // "HERC": only a yes counts
    std::optional<bool> vga;          // "VGA": only a yes counts
};

using EnvironmentLookup = std::function<const char*(const char* name)>;

// The first character of the value decides, in either case: Y or T yes, N or F no;
// anything else, an empty value or no variable leaves detection in force.
std::optional<bool> switch_value(const char* value);

EnvironmentSwitches read_environment_switches(const EnvironmentLookup& getenv);

}  // namespace accessgate
