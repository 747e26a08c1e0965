#pragma once
// The simulator's script: one command a line, run against the program on the
// simulated machine. Commands take effect when the program next waits at the
// script's current virtual time, so a run is fully deterministic.
#include <cstdint>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/host.h"
#include "core/key_press.h"
#include "core/machine_time.h"

namespace accessgate {

// A fault in the script itself; the runner exits with status 2.
class ScriptError : public std::runtime_error {
  public:
    ScriptError(int line, const std::string& message)
        : std::runtime_error("line " + std::to_string(line) + ": " + message) {}
};

struct ScriptCommand {
    enum class Kind { type, run, idle, screen, attrs, tones, sound, fault };
    Kind kind;
    int line = 0;
    std::vector<KeyPress> keys;  // type, key
    Periods periods = 0;         // run
    int code = 0;                // fault
};

struct Script {
    std::string password = "letmein";  // code page 437 bytes
    std::string exit_key = "q";        // code page 437 bytes; the loader checks it is one
    WallTime date{};
    std::map<std::string, std::string> env;
    std::vector<ScriptCommand> commands;
};

// Parses the whole script first, so that a script error stops it before the program runs.
Script parse_script(std::istream& in);

// The bytes of a `type` text: \r \n \t \e \\ \" and \xHH (01 to FF); nothing else.
std::vector<std::uint8_t> unescape_script_text(const std::string& text, int line);

}  // namespace accessgate
