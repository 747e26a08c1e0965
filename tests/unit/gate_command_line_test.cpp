// accessgate's command line: which arguments ask for the gate, the help or the
// version, and how an unknown one is refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program/gate_command_line.h"
#include "version.h"

namespace accessgate {
namespace {

using Action = GateCommandLine::Action;

// Builds the text printed when a check fails. The quotes keep an empty argument visible: {""}
// reads accessgate '' while an empty list reads just accessgate.
std::string describe(const std::vector<std::string>& args) {
    std::string text = "accessgate";
    for (const std::string& arg : args) {
        text += " '" + std::string(arg) + "'";
    }
    return text;
}

// Only the action is compared here. The lists hold the arguments without the program's name, so {}
// stands for a bare call.
TEST(GateCommandLine, EachArgumentListChoosesOneAction) {
    struct Case {
        std::vector<std::string> args;
        Action expected;
    };
    const Case cases[] = {
        {{}, Action::run_gate},
        {{"--help"}, Action::show_usage},
        {{"-h"}, Action::show_usage},
        {{"--version"}, Action::show_version},
        // Help wins over the version wherever it stands.
        {{"--version", "--help"}, Action::show_usage},
        {{"-h", "--version"}, Action::show_usage},
        // An unambiguous abbreviation, and the end of the options.
        {{"--vers"}, Action::show_version},
        {{"--"}, Action::run_gate},
        {{"--help", "--"}, Action::show_usage},
        // Anything else is refused, even beside a known option.
        {{"--help", "extra"}, Action::refuse},
        {{"extra", "--version"}, Action::refuse},
        {{"--", "--help"}, Action::refuse},
        {{"--HELP"}, Action::refuse},
        {{"--help=yes"}, Action::refuse},
        {{"-hv"}, Action::refuse},
        {{"-"}, Action::refuse},
        {{""}, Action::refuse},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_gate_command_line(c.args).action, c.expected) << describe(c.args);
    }
}

// The same window option given twice is accepted, but two different ones contradict each other and
// are refused in either order.
TEST(GateCommandLine, WindowOptionsChooseTheHostAndStartTheGate) {
    using Host = DisplaySettings::Host;
    struct Case {
        std::vector<std::string> args;
        Action action;
        // nullopt beside run_gate means that no window option was given, which differs from every
        // named host. Beside refuse it is only a filler.
        std::optional<Host> host;
    };
    // "--lock-screen" is also the beginning of "--lock-screen-window", tested below. The exact
    // name has to win over the rule for abbreviations, or this option would be ambiguous.
    const Case cases[] = {
        {{}, Action::run_gate, std::nullopt},
        {{"--window"}, Action::run_gate, Host::window},
        {{"--fullscreen"}, Action::run_gate, Host::fullscreen},
        {{"--window", "--window"}, Action::run_gate, Host::window},
        {{"--fullscreen", "--help"}, Action::show_usage, Host::fullscreen},
        {{"--lock-screen"}, Action::run_gate, Host::lock_screen},
        {{"--window", "--fullscreen"}, Action::refuse, std::nullopt},
        {{"--lock-screen", "--fullscreen"}, Action::refuse, std::nullopt},
        {{"--window", "--lock-screen"}, Action::refuse, std::nullopt},
        {{"--window", "-x"}, Action::refuse, std::nullopt},
        {{"--window=1"}, Action::refuse, std::nullopt},
    };
    for (const Case& c : cases) {
        const GateCommandLine line = parse_gate_command_line(c.args);
        EXPECT_EQ(line.action, c.action) << describe(c.args);
        // Nothing is promised about the host of a refused line, so a caller must look at the
        // action before using it.
        if (c.action != Action::refuse) {
            EXPECT_EQ(line.host, c.host) << describe(c.args);
        }
    }
}

// The screen locker names its window in hexadecimal; anything else is refused.
TEST(GateCommandLine, LockerWindowIsAnXWindowId) {
    struct Case {
        std::vector<std::string> args;
        // 0 can stand for a refusal because the id 0x0 is itself refused, so no accepted case
        // needs that value.
        unsigned long window;  // 0: refused
    };
    // An accepted value has the 0x prefix, at least one digit, hexadecimal digits to its end and
    // no more than 32 bits: 0xffffffff passes, while the nine digits of 0x123456789 do not. The
    // last case has a good id and is refused for the second window option beside it.
    const Case cases[] = {
        {{"--lock-screen-window=0x600005"}, 0x600005},
        {{"--lock-screen-window", "0xffffffff"}, 0xffffffff},
        {{"--lock-screen-window=0x0"}, 0},
        {{"--lock-screen-window=0x"}, 0},
        {{"--lock-screen-window=600005"}, 0},
        {{"--lock-screen-window=0x60000g"}, 0},
        {{"--lock-screen-window=0x123456789"}, 0},
        {{"--lock-screen-window="}, 0},
        {{"--lock-screen-window"}, 0},
        {{"--lock-screen-window=0x600005", "--window"}, 0},
    };
    for (const Case& c : cases) {
        const GateCommandLine line = parse_gate_command_line(c.args);
        EXPECT_EQ(line.action, c.window != 0 ? Action::run_gate : Action::refuse)
            << describe(c.args);
        // Unlike the host above, the window is checked on refused lines too. It must read 0 even
        // when a well-formed id came before the argument that caused the refusal.
        EXPECT_EQ(line.locker_window, c.window) << describe(c.args);
    }
}

TEST(GateCommandLine, AllConsolesGoesWithTheOtherOptions) {
    struct Case {
        std::vector<std::string> args;
        Action action;
        bool all_consoles;
        // The default lets the rows that are not about the console unit leave this field out.
        bool console_unit = false;
    };
    // The flag is recorded whatever the action turns out to be: beside "--help" it is still true,
    // although the gate is not started.
    const Case cases[] = {
        {{}, Action::run_gate, false},
        {{"--all-consoles"}, Action::run_gate, true},
        {{"--all-consoles", "--window"}, Action::run_gate, true},
        {{"--all-consoles", "--help"}, Action::show_usage, true},
        {{"--all-consoles=yes"}, Action::refuse, false},
        // The console unit's sign, which only comes with the lock itself.
        {{"--all-consoles", "--console-unit"}, Action::run_gate, true, true},
        {{"--console-unit", "--all-consoles"}, Action::run_gate, true, true},
        {{"--console-unit"}, Action::refuse, false},
        {{"--console-unit", "--window"}, Action::refuse, false},
    };
    for (const Case& c : cases) {
        const GateCommandLine line = parse_gate_command_line(c.args);
        EXPECT_EQ(line.action, c.action) << describe(c.args);
        if (c.action != Action::refuse) {
            EXPECT_EQ(line.all_consoles, c.all_consoles) << describe(c.args);
            EXPECT_EQ(line.console_unit, c.console_unit) << describe(c.args);
        }
    }
}

TEST(GateCommandLine, RefusalIsOneLineThatNamesTheArgumentSafely) {
    struct Case {
        std::string arg;
        // The piece of the refusal to look for, quotes included. A control byte appears as a
        // backslash, x and two capital hexadecimal digits, so the single byte 0x7F takes four
        // characters.
        std::string shown;
    };
    // The bytes of UTF-8 letters pass unchanged, only control bytes are rewritten. For "-\x1b" the
    // message names the option character without its dash, as getopt does for short options.
    const Case cases[] = {
        {"--windowed", "'--windowed'"},
        {"Grüße", "'Grüße'"},
        {"-\x1b", "'\\x1B'"},
        // A control byte would act on the terminal that shows the message.
        {"\x1b[2J", "'\\x1B[2J'"},
        {"two\nlines", "'two\\x0Alines'"},
        {"del\x7f", "'del\\x7F'"},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> args{c.arg};
        const GateCommandLine line = parse_gate_command_line(args);
        EXPECT_EQ(line.action, Action::refuse);
        EXPECT_NE(line.refusal.find(c.shown), std::string::npos) << line.refusal;
        // This also rules out a line end at the close of the text, so whoever prints the refusal
        // has to add one.
        EXPECT_EQ(line.refusal.find('\n'), std::string::npos) << line.refusal;
    }
}

TEST(GateCommandLine, UsageTellsWhatANewcomerNeeds) {
    // The usage is searched for fragments, so its wording and layout may change as long as each of
    // these stays in it.
    const std::string usage = gate_usage_text();
    for (const char* needed :
         {"Usage: accessgate", "--help", "--version", "--window", "--fullscreen", "--all-consoles",
          "$ACCESSGATE_CONFIG", "/etc/accessgate/settings.toml", "accessgate-setup",
          "Exit status: 0 only", "man accessgate"}) {
        EXPECT_NE(usage.find(needed), std::string::npos) << needed;
    }
    // The version is compared whole. Unlike a refusal, this text brings its own line end.
    EXPECT_EQ(gate_version_text(), std::string("accessgate ") + ACCESSGATE_VERSION + "\n");
}

}  // namespace
}  // namespace accessgate
