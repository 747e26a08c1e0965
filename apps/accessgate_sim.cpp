// accessgate-sim: runs the gate on the simulated machine from a script read on
// standard input.
#include <unistd.h>

#include <iostream>
#include <string_view>

#include "program/sim_script_run.h"
#include "version.h"

namespace {

constexpr int kUsageError = 2;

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
    "  --frames FILE  write every presented frame to FILE\n"
    "  --wav FILE     write the speaker's sound to FILE (48 kHz WAV)\n"
    "  --help         show this help and exit\n"
    "  --version      show the version and exit\n"
    "\n"
    "Exit status: 0 the script ran to its end, 2 a bad script or command line,\n"
    "3 an idle waited in vain, 4 a --frames or --wav file could not be written.\n"
    "See man accessgate-sim.\n";

int usage_error(std::string_view message) {
    std::cerr << "accessgate-sim: " << message << "\nTry 'accessgate-sim --help' for more "
              << "information.\n";
    return kUsageError;
}

}  // namespace

int main(int argc, char** argv) {
    accessgate::SimOptions options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--frames" || arg == "--wav") {
            if (i + 1 == argc) {
                return usage_error(std::string(arg) + " needs a FILE");
            }
            (arg == "--frames" ? options.frames_file : options.wav_file) = argv[++i];
        } else if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (arg == "--version") {
            std::cout << "accessgate-sim " << ACCESSGATE_VERSION << '\n';
            return 0;
        } else {
            return usage_error("unknown argument '" + std::string(arg) + "'");
        }
    }
    // Someone who starts it by hand should not face a silent wait.
    if (::isatty(STDIN_FILENO) == 1) {
        std::cerr << "accessgate-sim: reading a script on standard input; end it with Ctrl-D "
                     "(accessgate-sim --help lists the commands)\n";
    }
    std::ios::sync_with_stdio(false);
    return accessgate::run_sim_script(std::cin, std::cout, std::cerr, options);
}
