// accessgate-sim: runs the gate on the simulated machine from a script read on
// standard input.
#include <cstring>
#include <iostream>

#include "program/sim_script_run.h"

namespace {

void usage(std::ostream& out) {
    out << "usage: accessgate-sim [--frames FILE] [--wav FILE] < SCRIPT\n";
}

}  // namespace

int main(int argc, char** argv) {
    accessgate::SimOptions options;
    for (int i = 1; i < argc; ++i) {
        const bool has_value = i + 1 < argc;
        if (std::strcmp(argv[i], "--frames") == 0 && has_value) {
            options.frames_file = argv[++i];
        } else if (std::strcmp(argv[i], "--wav") == 0 && has_value) {
            options.wav_file = argv[++i];
        } else if (std::strcmp(argv[i], "--help") == 0) {
            usage(std::cout);
            return 0;
        } else {
            std::cout << "error usage: unknown argument '" << argv[i] << "'\n";
            usage(std::cerr);
            return 2;
        }
    }
    std::ios::sync_with_stdio(false);
    return accessgate::run_sim_script(std::cin, std::cout, options);
}
