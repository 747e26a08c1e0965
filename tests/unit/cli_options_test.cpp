// The command line read as GNU tools read it: forms of options and values, operands in
// any order, the end of the options, and getopt's words for each refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace accessgate {
namespace {

enum Option { kConfig, kHelp, kVersion, kVerbose, kQuiet };
constexpr OptionSpec kOptions[] = {
    {kConfig, "config", 'c', true}, {kHelp, "help", 'h'},   {kVersion, "version"},
    {kVerbose, "verbose", 'v'},     {kQuiet, "quiet", 'q'},
};

// The options found, as "ID=VALUE" separated by blanks, then "|" and the operands.
std::string found(const ParsedCommandLine& line) {
    std::string text;
    for (const GivenOption& option : line.options) {
        text += std::to_string(option.id) + "=" + option.value + " ";
    }
    text += "|";
    for (const std::string& operand : line.operands) {
        text += " " + operand;
    }
    return text;
}

std::string describe(const std::vector<std::string>& args) {
    std::string text = "program";
    for (const std::string& arg : args) {
        text += " '" + arg + "'";
    }
    return text;
}

TEST(CommandLineOptions, FormsOfOptionsValuesAndOperands) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "|"},
        {{"--config", "a.toml"}, "0=a.toml |"},
        {{"--config=a.toml"}, "0=a.toml |"},
        {{"--config="}, "0= |"},
        {{"-c", "a.toml"}, "0=a.toml |"},
        {{"-ca.toml"}, "0=a.toml |"},
        {{"-vqh"}, "3= 4= 1= |"},
        {{"-vc", "x"}, "3= 0=x |"},
        // A value may start with a dash; abbreviations that name one option stand for it.
        {{"--config", "-v"}, "0=-v |"},
        {{"--conf", "x", "--he"}, "0=x 1= |"},
        // Operands anywhere; "--" ends the options, "-" is an operand.
        {{"show", "--config", "x"}, "0=x | show"},
        {{"exit-key", "--", "-v"}, "| exit-key -v"},
        {{"-", "--quiet"}, "4= | -"},
        {{"--", "--", "--help"}, "| -- --help"},
        {{""}, "| "},
    };
    for (const Case& c : cases) {
        const ParsedCommandLine line = parse_command_line(c.args, kOptions);
        EXPECT_EQ(line.error, "") << describe(c.args);
        EXPECT_EQ(found(line), c.expected) << describe(c.args);
    }
}

TEST(CommandLineOptions, RefusalsInGetoptsWords) {
    struct Case {
        std::vector<std::string> args;
        std::string error;
    };
    const Case cases[] = {
        {{"--bogus"}, "unrecognized option '--bogus'"},
        {{"--bogus=1"}, "unrecognized option '--bogus=1'"},
        {{"--ver"}, "option '--ver' is ambiguous"},
        {{"--help=yes"}, "option '--help' doesn't allow an argument"},
        {{"--he=yes"}, "option '--help' doesn't allow an argument"},
        {{"--config"}, "option '--config' requires an argument"},
        {{"-c"}, "option requires an argument -- 'c'"},
        {{"-x"}, "invalid option -- 'x'"},
        {{"-vx"}, "invalid option -- 'x'"},
        {{"--verbose", "-x"}, "invalid option -- 'x'"},
        // The first refusal wins; one after "--" is an operand.
        {{"-x", "--bogus"}, "invalid option -- 'x'"},
        {{"--", "-x"}, ""},
        // Control bytes are shown, not sent to the terminal.
        {{"--\x1b[2J"}, "unrecognized option '--\\x1B[2J'"},
        {{"-\t"}, "invalid option -- '\\x09'"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_command_line(c.args, kOptions).error, c.error) << describe(c.args);
    }
}

TEST(CommandLineOptions, EachReadingStartsAfresh) {
    // getopt keeps its place between calls; a second line is read from its start.
    const std::vector<std::string> first{"-v", "-x"};
    const std::vector<std::string> second{"-q", "one"};
    EXPECT_TRUE(parse_command_line(first, kOptions).refused());
    const ParsedCommandLine line = parse_command_line(second, kOptions);
    EXPECT_EQ(found(line), "4= | one");
    EXPECT_TRUE(line.has(kQuiet));
    EXPECT_FALSE(line.has(kVerbose));
}

TEST(CommandLineOptions, TheLastValueGivenCounts) {
    const std::vector<std::string> args{"--config", "a", "-c", "b"};
    EXPECT_EQ(parse_command_line(args, kOptions).value(kConfig), "b");
    EXPECT_EQ(parse_command_line(args, kOptions).value(kHelp), "");
}

}  // namespace
}  // namespace accessgate
