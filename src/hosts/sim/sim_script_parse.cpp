// Reading the simulator's script.
#include <cctype>
#include <charconv>
#include <cstdio>
#include <sstream>

#include "sim/sim_script.h"

namespace accessgate {

namespace {

constexpr Periods kMaxRunPeriods = 24LL * 3600 * kInputClockHz;  // a day of virtual time

const std::map<std::string, std::uint8_t>& extended_key_names() {
    static const std::map<std::string, std::uint8_t> names = {
        {"Up", scan_code::kUp},
        {"Down", scan_code::kDown},
        {"Left", scan_code::kLeft},
        {"Right", scan_code::kRight},
        {"Home", scan_code::kHome},
        {"End", scan_code::kEnd},
        {"PgUp", scan_code::kPageUp},
        {"PgDn", scan_code::kPageDown},
        {"Ins", scan_code::kInsert},
        {"Del", scan_code::kDelete},
        {"F1", 59},
        {"F2", 60},
        {"F3", 61},
        {"F4", 62},
        {"F5", 63},
        {"F6", 64},
        {"F7", 65},
        {"F8", 66},
        {"F9", 67},
        {"F10", 68},
        {"F11", scan_code::kF11},
        {"F12", scan_code::kF12},
    };
    return names;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

WallTime parse_date(const std::string& arg, int line) {
    WallTime t;
    char tail = 0;
    const int fields = std::sscanf(arg.c_str(), "%4d-%2d-%2d %2d:%2d:%2d.%2d%c", &t.year, &t.month,
                                   &t.day, &t.hour, &t.minute, &t.second, &t.hundredths, &tail);
    const bool valid = fields == 7 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 &&
                       t.hour <= 23 && t.minute <= 59 && t.second <= 59 && t.hour >= 0 &&
                       t.minute >= 0 && t.second >= 0 && t.hundredths >= 0;
    if (!valid) {
        throw ScriptError(line, "date wants YYYY-MM-DD HH:MM:SS.CC");
    }
    return t;
}

Periods parse_seconds(const std::string& arg, int line) {
    double seconds = 0;
    const auto* end = arg.data() + arg.size();
    const auto [ptr, ec] = std::from_chars(arg.data(), end, seconds);
    if (arg.empty() || ec != std::errc() || ptr != end || !(seconds >= 0)) {
        throw ScriptError(line, "run wants a number of seconds");
    }
    const Periods periods = periods_from_seconds(seconds);
    if (periods > kMaxRunPeriods) {
        throw ScriptError(line, "run is limited to one day of virtual time");
    }
    return periods;
}

std::vector<KeyPress> keys_of(const std::vector<std::uint8_t>& bytes) {
    std::vector<KeyPress> keys;
    for (std::uint8_t b : bytes) {
        keys.push_back(KeyPress{b, 0});
    }
    return keys;
}

}  // namespace

std::vector<std::uint8_t> unescape_script_text(const std::string& text, int line) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            throw ScriptError(line, "non-ASCII byte in text (write it as \\xHH)");
        }
        if (c != '\\') {
            bytes.push_back(c);
            continue;
        }
        if (++i == text.size()) {
            throw ScriptError(line, "backslash at the end of the text");
        }
        switch (text[i]) {
            case 'r':
                bytes.push_back(13);
                break;
            case 'n':
                bytes.push_back(10);
                break;
            case 't':
                bytes.push_back(9);
                break;
            case 'e':
                bytes.push_back(27);
                break;
            case '\\':
                bytes.push_back('\\');
                break;
            case '"':
                bytes.push_back('"');
                break;
            case 'x': {
                const int hi = i + 1 < text.size() ? hex_digit(text[i + 1]) : -1;
                const int lo = i + 2 < text.size() ? hex_digit(text[i + 2]) : -1;
                if (hi < 0 || lo < 0) {
                    throw ScriptError(line, "\\x wants exactly two hex digits");
                }
                const int value = hi * 16 + lo;
                if (value == 0) {
                    throw ScriptError(line, "\\x00 cannot be typed (use key for extended keys)");
                }
                bytes.push_back(static_cast<std::uint8_t>(value));
                i += 2;
                break;
            }
            default:
                throw ScriptError(line, std::string("unknown escape \\") + text[i]);
        }
    }
    return bytes;
}

Script parse_script(std::istream& in) {
    Script script;
    std::string raw;
    int line = 0;
    bool started = false;
    while (std::getline(in, raw)) {
        ++line;
        if (!raw.empty() && raw.back() == '\r') {
            raw.pop_back();
        }
        const auto first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') {
            continue;
        }
        const std::string text = raw.substr(first);
        const auto space = text.find(' ');
        const std::string word = text.substr(0, space);
        const std::string arg = space == std::string::npos ? "" : text.substr(space + 1);
        auto no_argument = [&] {
            if (!arg.empty()) {
                throw ScriptError(line, word + " takes no argument");
            }
        };
        auto preamble_only = [&] {
            if (started) {
                throw ScriptError(line, word + " must come before the first other command");
            }
        };

        ScriptCommand command{ScriptCommand::Kind::screen, line, {}, 0, 0};
        if (word == "settings") {
            preamble_only();
            const auto sep = arg.find(' ');
            if (sep == std::string::npos || arg.find(' ', sep + 1) != std::string::npos) {
                throw ScriptError(line, "settings wants PASSWORD KEY (write blanks as \\x20)");
            }
            const auto password = unescape_script_text(arg.substr(0, sep), line);
            const auto key = unescape_script_text(arg.substr(sep + 1), line);
            script.password.assign(password.begin(), password.end());
            // Handed to the loader as it is, which refuses what the real start-up would.
            script.exit_key.assign(key.begin(), key.end());
            continue;
        }
        if (word == "date") {
            preamble_only();
            script.date = parse_date(arg, line);
            continue;
        }
        if (word == "env") {
            preamble_only();
            const auto eq = arg.find('=');
            if (eq == std::string::npos || eq == 0) {
                throw ScriptError(line, "env wants NAME=VALUE");
            }
            script.env[arg.substr(0, eq)] = arg.substr(eq + 1);
            continue;
        }
        started = true;
        if (word == "type") {
            command.kind = ScriptCommand::Kind::type;
            command.keys = keys_of(unescape_script_text(arg, line));
        } else if (word == "key") {
            const auto it = extended_key_names().find(arg);
            if (it == extended_key_names().end()) {
                throw ScriptError(line, "unknown key name '" + arg + "'");
            }
            command.kind = ScriptCommand::Kind::type;
            command.keys = {KeyPress{0, it->second}};
        } else if (word == "run") {
            command.kind = ScriptCommand::Kind::run;
            command.periods = parse_seconds(arg, line);
        } else if (word == "idle") {
            no_argument();
            command.kind = ScriptCommand::Kind::idle;
        } else if (word == "screen") {
            no_argument();
            command.kind = ScriptCommand::Kind::screen;
        } else if (word == "attrs") {
            no_argument();
            command.kind = ScriptCommand::Kind::attrs;
        } else if (word == "tones") {
            no_argument();
            command.kind = ScriptCommand::Kind::tones;
        } else if (word == "sound") {
            no_argument();
            command.kind = ScriptCommand::Kind::sound;
        } else if (word == "fault") {
            int code = 0;
            const auto [ptr, ec] = std::from_chars(arg.data(), arg.data() + arg.size(), code);
            if (arg.empty() || ec != std::errc() || ptr != arg.data() + arg.size() || code < 1 ||
                code > 255) {
                throw ScriptError(line, "fault wants a code from 1 to 255");
            }
            command.kind = ScriptCommand::Kind::fault;
            command.code = code;
        } else {
            throw ScriptError(line, "unknown command '" + word + "'");
        }
        script.commands.push_back(std::move(command));
    }
    return script;
}

}  // namespace accessgate
