#include "program/host_choice.h"

namespace accessgate {

namespace {

// Only automatic looks at terminal_attached. A terminal named outright is returned even when none
// is attached, which leaves the failure to the opening of the host.
HostKind resolve_host(DisplaySettings::Host chosen, bool terminal_attached) {
    switch (chosen) {
        case DisplaySettings::Host::terminal:
            return HostKind::terminal;
        case DisplaySettings::Host::window:
            return HostKind::window;
        case DisplaySettings::Host::fullscreen:
            return HostKind::fullscreen;
        case DisplaySettings::Host::lock_screen:
            return HostKind::lock_screen;
        case DisplaySettings::Host::automatic:
            break;
    }
    return terminal_attached ? HostKind::terminal : HostKind::window;
}

TerminalHostOptions terminal_host_options(const Settings& settings) {
    TerminalHostOptions options;
    options.speaker = settings.sound.output;
    options.volume = settings.sound.volume;
    options.colours = settings.display.colours;
    return options;
}

// A window has no bell: "bell" is as quiet as "off" there.
WindowHostOptions window_host_options(const Settings& settings, HostKind kind) {
    WindowHostOptions options;
    options.fullscreen = kind == HostKind::fullscreen;
    options.aspect = settings.display.aspect;
    options.scale = settings.display.scale;
    if (!settings.display.font.empty()) {
        options.font = settings.display.font;
    }
    options.sound = settings.sound.output == SoundSettings::Output::automatic ||
                    settings.sound.output == SoundSettings::Output::audio;
    options.volume = settings.sound.volume;
    return options;
}

}  // namespace

FirstStep first_step(std::optional<DisplaySettings::Host> asked, bool terminal_attached,
                     bool display_named) {
    // With a host asked for, display_named plays no part. A terminal asked for is not claimed at
    // this step: the caller takes it when the host is opened, after the settings. Automatic can be
    // asked for too: without a terminal it resolves to a window, so the step is release_terminal.
    if (asked) {
        return resolve_host(*asked, terminal_attached) == HostKind::terminal
                   ? FirstStep::read_settings
                   : FirstStep::release_terminal;
    }
    if (terminal_attached) {
        return FirstStep::claim_terminal;
    }
    return display_named ? FirstStep::read_settings : FirstStep::refuse;
}

HostChoice choose_host(std::optional<DisplaySettings::Host> asked, const Settings& settings,
                       bool terminal_attached) {
    HostChoice choice;
    // The choice is kept unresolved beside kind, because host_failure needs to tell a window
    // picked by automatic from one named outright.
    choice.chosen = asked.value_or(settings.display.host);
    choice.kind = resolve_host(choice.chosen, terminal_attached);
    choice.terminal = terminal_host_options(settings);
    choice.window = window_host_options(settings, choice.kind);
    return choice;
}

std::string host_failure(const HostChoice& choice, const std::string& error) {
    // Automatic without a terminal gives kind window, so an error "E" becomes "standard input and
    // output must be a terminal, and E". With window chosen by name, the message is "E" alone.
    if (choice.chosen == DisplaySettings::Host::automatic && choice.kind != HostKind::terminal) {
        return std::string(kNoTerminal) + ", and " + error;
    }
    return error;
}

}  // namespace accessgate
