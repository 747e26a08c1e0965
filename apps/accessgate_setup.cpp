// accessgate-setup: the settings tool of the gate (password, exit key, show, check).
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "settings/settings_setup.h"

int main(int argc, char** argv) {
    using namespace accessgate;
    SetupContext context{
        .out = std::cout,
        .err = std::cerr,
        .open_secrets = [] { return std::make_unique<TerminalSecretInput>(); },
    };
    return run_setup(std::vector<std::string>(argv + 1, argv + argc), context);
}
