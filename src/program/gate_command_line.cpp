#include "program/gate_command_line.h"

#include <utility>

#include "cli/options.h"
#include "version.h"

namespace accessgate {
namespace {

constexpr const char* kUsage =
    "Usage: accessgate [--window | --fullscreen] | -h | --help | --version\n"
    "Takes over this terminal (or a window) as the 80 x 25 text screen of a DOS-era\n"
    "PC and asks for the password. The right password shows the date and time and\n"
    "ends the program; four wrong ones start a lockout that only the exit key ends.\n"
    "\n"
    "Options:\n"
    "      --window      show the PC's own screen in a window, not in the terminal\n"
    "      --fullscreen  the same on the whole screen\n"
    "  -h, --help        show this help and exit\n"
    "      --version     show the version and exit\n"
    "\n"
    "Settings: $ACCESSGATE_CONFIG when set, else\n"
    "$XDG_CONFIG_HOME/accessgate/settings.toml (~/.config when unset) if it exists,\n"
    "else /etc/accessgate/settings.toml. accessgate-setup writes and checks them.\n"
    "\n"
    "Exit status: 0 only after the right password (or -h, --help, --version),\n"
    "1 after a run-time error report, 2 when a start-up check fails or an argument\n"
    "is unknown, 128+N after signal N, 129 when the terminal or the display goes away.\n"
    "\n"
    "See man accessgate.\n";

// The options, one row each; what each does is in parse_gate_command_line.
enum GateOption { kWindow, kFullscreen, kHelp, kVersion };
constexpr OptionSpec kGateOptions[] = {
    {kWindow, "window"},
    {kFullscreen, "fullscreen"},
    {kHelp, "help", 'h'},
    {kVersion, "version"},
};

GateCommandLine refused(std::string message) {
    return {GateCommandLine::Action::refuse, std::move(message), std::nullopt};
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
    if (parsed.has(kWindow) && parsed.has(kFullscreen)) {
        return refused("--window and --fullscreen exclude each other");
    }
    if (parsed.has(kWindow)) {
        line.host = DisplaySettings::Host::window;
    } else if (parsed.has(kFullscreen)) {
        line.host = DisplaySettings::Host::fullscreen;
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
