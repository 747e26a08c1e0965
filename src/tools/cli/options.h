#pragma once
// A program's command line read as every GNU tool reads it (getopt_long): short
// options bundled or apart, long ones as --name VALUE or --name=VALUE or any
// unambiguous abbreviation, options and operands in any order, and "--" to end the
// options. The messages for a refused command line are getopt's own, without its
// writing them: the program writes them where it writes its errors.
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace accessgate {

// One option a program takes. The id is the program's own name for it.
struct OptionSpec {
    int id;
    const char* long_name;     // without the leading "--"
    char short_name = '\0';    // '\0': no short form
    bool takes_value = false;  // a value follows: --name VALUE, --name=VALUE, -x VALUE
};

struct GivenOption {
    int id;
    std::string value;  // empty for an option that takes none
};

struct ParsedCommandLine {
    std::vector<GivenOption> options;   // in the order they were given
    std::vector<std::string> operands;  // everything else, "--" left out
    std::string error;                  // why the line is refused; empty when it is not

    bool refused() const { return !error.empty(); }
    bool has(int id) const;
    // The value of the last of the options with this id; empty when none was given.
    std::string value(int id) const;
};

// Reads `args`, the arguments after the program's name. The whole line is read; the
// first refusal wins.
ParsedCommandLine parse_command_line(std::span<const std::string> args,
                                     std::span<const OptionSpec> options);

// An argument as it may be shown on a terminal: control bytes as \xHH, so that a stray
// escape sequence in it is seen, not obeyed.
std::string shown_argument(std::string_view arg);

}  // namespace accessgate
