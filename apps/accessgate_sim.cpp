// accessgate-sim: runs the gate on the simulated machine from a script read on
// standard input.
#include <unistd.h>

#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/options.h"
#include "cli/program_messages.h"
#include "program/sim_script_run.h"
#include "version.h"

namespace {

// The runner's statuses for a bad command line and for output that could not be written.
constexpr int kUsageError = 2;
constexpr int kOutputFailed = 4;

constexpr const char* kUsage =
    "Usage: accessgate-sim [--frames FILE] [--wav FILE] < SCRIPT\n"
    "Runs the accessgate program on a simulated machine: virtual time that moves only\n"
    "while the program waits, keys typed by the script, no terminal, no sound device.\n"
    "The script comes on standard input, one command a line; what it asks for goes to\n"
    "standard output, errors to standard error.\n"
    "\n"
    "Settings commands (before all others):\n"
    "  settings PASSWORD KEY        the password (7 characters) and the exit key;\n"
    "                               letmein and q when not given\n"
    "  date YYYY-MM-DD HH:MM:SS.CC  the wall clock at the start\n"
    "  env NAME=VALUE               an environment variable for the program\n"
    "Commands:\n"
    "  type TEXT     type keys; escapes \\r \\n \\t \\e \\\\ \\\" \\xHH\n"
    "  key NAME      an extended key: Up Down Left Right Home End PgUp PgDn Ins Del\n"
    "                F1 to F12\n"
    "  run SECONDS   let the program run that many virtual seconds\n"
    "  idle          run until the line editor waits with no key left\n"
    "  screen        print the screen (25 rows between | bars) and the cursor\n"
    "  attrs         print the colour attributes as hex\n"
    "  tones         print the tones sounded since the last tones\n"
    "  sound         print the state of the sound timer\n"
    "  fault CODE    make the next service call raise run-time error CODE\n"
    "The run ends with \"exit STATUS\" when the program ends, or \"still running\"\n"
    "when the script ends first.\n"
    "\n"
    "Options:\n"
    "      --frames FILE  write every presented frame to FILE\n"
    "      --wav FILE     write the speaker's sound to FILE (48 kHz WAV)\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Exit status: 0 the script ran to its end, 2 a bad script or command line,\n"
    "3 an idle waited in vain, 4 a --frames or --wav file or standard output could\n"
    "not be written.\n"
    "See man accessgate-sim.\n";

constexpr const char* kProgram = "accessgate-sim";

enum SimOption { kFrames, kWav, kHelp, kVersion };
constexpr accessgate::OptionSpec kSimOptions[] = {
    {kFrames, "frames", '\0', true},
    {kWav, "wav", '\0', true},
    {kHelp, "help", 'h'},
    {kVersion, "version"},
};

int usage_error(std::string_view message) {
    accessgate::report_usage_error(std::cerr, kProgram, message);
    return kUsageError;
}

// The status once standard output is flushed: a failed write makes it a failure.
int with_output_checked(int status) {
    return accessgate::output_written(std::cout, kProgram, std::cerr) || status != 0
               ? status
               : kOutputFailed;
}

// A FILE option's value; nullopt when the option is not given.
std::optional<std::string> file_option(const accessgate::ParsedCommandLine& line, int id) {
    if (!line.has(id)) {
        return std::nullopt;
    }
    return line.value(id);
}

}  // namespace

int main(int argc, char** argv) {
    using accessgate::ParsedCommandLine;
    const std::vector<std::string> args(argv + 1, argv + argc);
    const ParsedCommandLine line = accessgate::parse_command_line(args, kSimOptions);
    if (line.refused()) {
        return usage_error(line.error);
    }
    if (!line.operands.empty()) {
        return usage_error("extra operand '" + accessgate::shown_argument(line.operands.front()) +
                           "' (the script comes on standard input)");
    }
    if (line.has(kHelp)) {
        std::cout << kUsage;
        return with_output_checked(0);
    }
    if (line.has(kVersion)) {
        std::cout << kProgram << ' ' << ACCESSGATE_VERSION << '\n';
        return with_output_checked(0);
    }
    accessgate::SimOptions options;
    options.frames_file = file_option(line, kFrames);
    options.wav_file = file_option(line, kWav);
    for (const auto& [name, file] :
         {std::pair{"--frames", options.frames_file}, std::pair{"--wav", options.wav_file}}) {
        if (file && file->empty()) {
            return usage_error(std::string(name) + " needs a FILE");
        }
    }
    // Someone who starts it by hand should not face a silent wait.
    if (::isatty(STDIN_FILENO) == 1) {
        std::cerr << kProgram << ": reading a script on standard input; end it with Ctrl-D "
                  << "(accessgate-sim --help lists the commands)\n";
    }
    // Standard output stays synchronised with the C library's: a write that failed keeps
    // its bytes there, so the last flush fails again and tells why.
    return with_output_checked(accessgate::run_sim_script(std::cin, std::cout, std::cerr, options));
}
