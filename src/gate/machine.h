#pragma once
// The one machine: every part of the system, owned in one place and handed to
// whoever needs it. Nothing in the system is global.
#include <cstdint>
#include <optional>

#include "core/environment_switches.h"
#include "core/error_state.h"
#include "core/host.h"
#include "gate/gate_settings.h"
#include "input/key_source.h"
#include "numbers/random_sequence.h"
#include "speaker/music_player.h"
#include "speaker/sound.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace accessgate {

class Machine {
  public:
    Machine(Host& host, GateSettings settings) : host(host), settings(std::move(settings)) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    Host& host;
    TextScreen screen;
    Waiter waiter{host, screen};
    KeySource keys{host, waiter};
    Sound sound{host, waiter};
    MusicPlayer music{sound, waiter};
    RandomSequence random;
    ErrorState errors;
    GateSettings settings;
    // Start-up facts read from the environment; this host has nothing they select.
    EnvironmentSwitches switches;

    // The simulator's `fault CODE`: the gate's next service call raises this code.
    std::optional<int> injected_fault;
};

}  // namespace accessgate
