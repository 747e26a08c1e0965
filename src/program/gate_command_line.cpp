#include "program/gate_command_line.h"

#include <cstdio>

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
    "  --window      show the PC's own screen in a window instead of the terminal\n"
    "  --fullscreen  the same on the whole screen\n"
    "  -h, --help    show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Settings: $ACCESSGATE_CONFIG when set, else\n"
    "$XDG_CONFIG_HOME/accessgate/settings.toml (~/.config when unset) if it exists,\n"
    "else /etc/accessgate/settings.toml. accessgate-setup writes and checks them.\n"
    "\n"
    "Exit status: 0 only after the right password (or -h, --help, --version),\n"
    "1 after a run-time error report, 2 when a start-up check fails or an argument\n"
    "is unknown, 128+N after signal N, 129 when the terminal goes away.\n"
    "\n"
    "See man accessgate.\n";

// An argument as it may be shown on a terminal: control bytes written as \xHH, so
// that a stray escape sequence in it is seen, not obeyed.
std::string shown_argument(std::string_view arg) {
    std::string shown;
    for (const char c : arg) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

GateCommandLine refused(std::string_view arg) {
    return {GateCommandLine::Action::refuse,
            "accessgate: unknown argument '" + shown_argument(arg) +
                "' (accessgate --help lists the options)",
            std::nullopt};
}

}  // namespace

GateCommandLine parse_gate_command_line(std::span<const std::string_view> args) {
    GateCommandLine line;
    for (const std::string_view arg : args) {
        const bool window = arg == "--window";
        if (window || arg == "--fullscreen") {
            const auto host =
                window ? DisplaySettings::Host::window : DisplaySettings::Host::fullscreen;
            if (line.host && *line.host != host) {
                return {GateCommandLine::Action::refuse,
                        "accessgate: --window and --fullscreen exclude each other", std::nullopt};
            }
            line.host = host;
        } else if (arg == "-h" || arg == "--help") {
            line.action = GateCommandLine::Action::show_usage;
        } else if (arg == "--version") {
            if (line.action != GateCommandLine::Action::show_usage) {
                line.action = GateCommandLine::Action::show_version;
            }
        } else {
            return refused(arg);
        }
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
