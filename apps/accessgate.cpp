// accessgate: the access gate in the user's terminal, or in a window or on the whole
// screen showing the PC's own text screen. Its settings come from the settings file;
// the command line holds options that never start the gate, and the window's choice.
#include <string>
#include <vector>

#include "program/gate_main.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return accessgate::gate_main(args);
}
