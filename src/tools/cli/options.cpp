#include "cli/options.h"

#include <getopt.h>

#include <algorithm>
#include <cstdio>

namespace accessgate {
namespace {

// getopt_long's code for a long option without a short form: past every byte value.
constexpr int kFirstLongOnlyCode = 256;

int option_code(const OptionSpec& spec, std::size_t index) {
    return spec.short_name != '\0' ? static_cast<unsigned char>(spec.short_name)
                                   : kFirstLongOnlyCode + static_cast<int>(index);
}

const OptionSpec* spec_of_code(std::span<const OptionSpec> options, int code) {
    for (std::size_t i = 0; i < options.size(); ++i) {
        if (option_code(options[i], i) == code) {
            return &options[i];
        }
    }
    return nullptr;
}

// "--name" or "--name=value" as typed, without the dashes and the value.
std::string_view long_name_typed(std::string_view arg) {
    arg.remove_prefix(2);
    return arg.substr(0, arg.find('='));
}

bool ambiguous(std::string_view typed, std::span<const OptionSpec> options) {
    const auto starts = [typed](const OptionSpec& spec) {
        return std::string_view(spec.long_name).starts_with(typed);
    };
    const auto exact = [typed](const OptionSpec& spec) { return typed == spec.long_name; };
    return std::count_if(options.begin(), options.end(), starts) > 1 &&
           std::none_of(options.begin(), options.end(), exact);
}

std::string quoted(std::string_view text) {
    return "'" + shown_argument(text) + "'";
}

// Why getopt_long refused the argument it stopped at ('?' or ':' returned, with
// `optopt` and the argument it was reading), in getopt's own words.
std::string refusal(int returned, int code, std::string_view arg,
                    std::span<const OptionSpec> options) {
    const bool long_form = arg.starts_with("--");
    const OptionSpec* spec = spec_of_code(options, code);
    if (returned == ':' && spec != nullptr) {
        return long_form ? "option " + quoted(std::string("--") + spec->long_name) +
                               " requires an argument"
                         : "option requires an argument -- " + quoted({&spec->short_name, 1});
    }
    if (spec != nullptr) {
        // Only a long option given a value it does not take comes back with its code.
        return "option " + quoted(std::string("--") + spec->long_name) +
               " doesn't allow an argument";
    }
    if (code == 0 && long_form) {
        const std::string_view typed = long_name_typed(arg);
        if (ambiguous(typed, options)) {
            return "option " + quoted(std::string("--").append(typed)) + " is ambiguous";
        }
        return "unrecognized option " + quoted(arg);
    }
    const char byte = static_cast<char>(code);
    return "invalid option -- " + quoted({&byte, 1});
}

}  // namespace

bool ParsedCommandLine::has(int id) const {
    return std::any_of(options.begin(), options.end(),
                       [id](const GivenOption& given) { return given.id == id; });
}

std::string ParsedCommandLine::value(int id) const {
    std::string found;
    for (const GivenOption& given : options) {
        if (given.id == id) {
            found = given.value;
        }
    }
    return found;
}

ParsedCommandLine parse_command_line(std::span<const std::string> args,
                                     std::span<const OptionSpec> options) {
    // getopt_long reorders its argv: it works on copies, after a name of its own.
    std::vector<std::string> words{"program"};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);

    // A leading ':' makes a missing value come back as ':', told apart from the rest.
    std::string short_options = ":";
    std::vector<option> long_options;
    for (std::size_t i = 0; i < options.size(); ++i) {
        const OptionSpec& spec = options[i];
        if (spec.short_name != '\0') {
            short_options += spec.short_name;
            if (spec.takes_value) {
                short_options += ':';
            }
        }
        long_options.push_back({spec.long_name, spec.takes_value ? required_argument : no_argument,
                                nullptr, option_code(spec, i)});
    }
    long_options.push_back({nullptr, 0, nullptr, 0});

    ParsedCommandLine line;
    // getopt keeps its place in globals of the C library: 0 starts it afresh, and it
    // writes no message of its own.
    optind = 0;
    opterr = 0;
    const int argc = static_cast<int>(words.size());
    int code;
    while ((code = getopt_long(argc, argv.data(), short_options.c_str(), long_options.data(),
                               nullptr)) != -1) {
        if (code == '?' || code == ':') {
            if (!line.refused()) {
                line.error = refusal(code, optopt, argv[optind - 1], options);
            }
            continue;
        }
        const OptionSpec* spec = spec_of_code(options, code);
        line.options.push_back({spec->id, optarg != nullptr ? optarg : ""});
    }
    for (int i = optind; i < argc; ++i) {
        line.operands.emplace_back(argv[i]);
    }
    return line;
}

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

}  // namespace accessgate
