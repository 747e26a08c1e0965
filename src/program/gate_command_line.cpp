#include "program/gate_command_line.h"

#include <string_view>
#include <utility>

#include "cli/options.h"
#include "version.h"

namespace accessgate {
namespace {

constexpr const char* kUsage =
    "Usage: accessgate [OPTION]...\n"
    "Takes over this terminal (or a window) as the 80 x 25 text screen of a DOS-era\n"
    "PC and asks for the password. The right password shows the date and time and\n"
    "ends the program; four wrong ones start a lockout that only the exit key ends.\n"
    "\n"
    "Options:\n"
    "      --all-consoles hold every Linux console until the right password\n"
    "      --window      show the PC's own screen in a window, not in the terminal\n"
    "      --fullscreen  the same on the whole screen\n"
    "      --lock-screen lock the X session: every monitor and key until the password\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Settings: $ACCESSGATE_CONFIG when set, else\n"
    "$XDG_CONFIG_HOME/accessgate/settings.toml (~/.config when unset) if it exists,\n"
    "else /etc/accessgate/settings.toml. accessgate-setup writes and checks them.\n"
    "\n"
    "Exit status: 0 only after the right password (or -h, --help, --version),\n"
    "1 after a run-time error report, 2 when a start-up check fails or an argument\n"
    "is unknown, 128+N after signal N, 129 when the terminal or display is lost.\n"
    "\n"
    "See man accessgate.\n";

// The options, one row each; what each does is in parse_gate_command_line.
enum GateOption {
    kAllConsoles,
    kConsoleUnit,
    kWindow,
    kFullscreen,
    kLockScreen,
    kLockerWindow,
    kHelp,
    kVersion
};
constexpr OptionSpec kGateOptions[] = {
    {kAllConsoles, "all-consoles"},
    // Given by the console unit (accessgate@.service) beside --all-consoles; no user's
    // option: the consoles then stay held after the gate, until the unit's end.
    {kConsoleUnit, "console-unit"},
    {kWindow, "window"},
    {kFullscreen, "fullscreen"},
    {kLockScreen, "lock-screen"},
    // Given by the screen locker to the gate it runs; no user's option.
    {kLockerWindow, "lock-screen-window", '\0', true},
    {kHelp, "help", 'h'},
    {kVersion, "version"},
};

// Starts from a fresh record, so a refusal carries none of the options read before it.
GateCommandLine refused(std::string message) {
    GateCommandLine line;
    line.action = GateCommandLine::Action::refuse;
    line.refusal = std::move(message);
    return line;
}

// An X window's id as the locker writes it, 0x and up to 8 hexadecimal digits; 0 when
// it is not one.
unsigned long window_id(std::string_view text) {
    // Eight digits reach at most 0xffffffff, which fits unsigned long even where that has 32 bits,
    // so the sum below can't overflow.
    constexpr std::size_t kMostDigits = 8;
    // A bare 0x is too short: at least one digit must follow.
    if (!text.starts_with("0x") || text.size() < 3 || text.size() > 2 + kMostDigits) {
        return 0;
    }
    unsigned long id = 0;
    for (const char c : text.substr(2)) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            // Only lower-case digits are taken; A to F leave `digit` at -1 and the text is
            // refused.
            digit = c - 'a' + 10;
        }
        if (digit < 0) {
            return 0;
        }
        // For 0x1a, `id` goes from 0 to 1 and then to 1 * 16 + 10 = 26.
        id = id * 16 + static_cast<unsigned long>(digit);
    }
    // 0x0 also ends as 0 and so counts as no id, which is what the caller tests for.
    return id;
}

}  // namespace

GateCommandLine parse_gate_command_line(std::span<const std::string> args) {
    const ParsedCommandLine parsed = parse_command_line(args, kGateOptions);
    if (parsed.refused()) {
        return refused(parsed.error);
    }
    if (!parsed.operands.empty()) {
        return refused("extra operand '" + shown_argument(parsed.operands.front()) + "'");
    }
    GateCommandLine line;
    if (parsed.has(kWindow) + parsed.has(kFullscreen) + parsed.has(kLockScreen) > 1) {
        return refused("--window, --fullscreen and --lock-screen exclude each other");
    }
    if (parsed.has(kWindow)) {
        line.host = DisplaySettings::Host::window;
    } else if (parsed.has(kFullscreen)) {
        line.host = DisplaySettings::Host::fullscreen;
    } else if (parsed.has(kLockScreen)) {
        line.host = DisplaySettings::Host::lock_screen;
    }
    if (parsed.has(kLockerWindow)) {
        const std::string value = parsed.value(kLockerWindow);
        line.locker_window = window_id(value);
        if (line.locker_window == 0 || line.host) {
            return refused("--lock-screen-window takes an X window's id (0x...) alone, not '" +
                           shown_argument(value) + "'");
        }
    }
    line.all_consoles = parsed.has(kAllConsoles);
    line.console_unit = parsed.has(kConsoleUnit);
    if (line.console_unit && !line.all_consoles) {
        return refused("--console-unit is the console unit's, given with --all-consoles");
    }
    if (parsed.has(kHelp)) {
        line.action = GateCommandLine::Action::show_usage;
    } else if (parsed.has(kVersion)) {
        line.action = GateCommandLine::Action::show_version;
    }
    return line;
}

std::string gate_usage_text() {
    return kUsage;
}

std::string gate_version_text() {
    return std::string("accessgate ") + ACCESSGATE_VERSION + "\n";
}

}  // namespace accessgate
