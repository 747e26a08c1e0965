// Which host shows the gate, what happens before the settings are read, the settings as
// the chosen host takes them, and the message when it does not open.
#include "program/host_choice.h"

#include <gtest/gtest.h>

namespace accessgate {
namespace {

using Host = DisplaySettings::Host;

// Default settings with nothing but the host changed, so the rows of a table differ in no other
// setting.
Settings with_host(Host host) {
    Settings settings;
    settings.display.host = host;
    return settings;
}

// A host asked for on the command line wins over the settings, and a host named in the settings
// wins over the terminal check. Whether a terminal is attached matters when both leave the choice
// open: nothing asked and automatic set gives the terminal with one attached and a window without.
// A terminal named in the settings is still chosen with none attached.
TEST(HostChoice, TheCommandLineOverTheSettingsAndAutoByTheTerminal) {
    const struct {
        std::optional<Host> asked;
        Host in_settings;
        bool attached;
        HostKind expected;
    } cases[] = {
        {std::nullopt, Host::automatic, true, HostKind::terminal},
        {std::nullopt, Host::automatic, false, HostKind::window},
        {std::nullopt, Host::terminal, false, HostKind::terminal},
        {std::nullopt, Host::fullscreen, true, HostKind::fullscreen},
        {Host::window, Host::terminal, true, HostKind::window},
        {Host::fullscreen, Host::window, false, HostKind::fullscreen},
        {Host::lock_screen, Host::terminal, true, HostKind::lock_screen},
        {std::nullopt, Host::lock_screen, true, HostKind::lock_screen},
    };
    for (const auto& c : cases) {
        const HostChoice choice = choose_host(c.asked, with_host(c.in_settings), c.attached);
        EXPECT_EQ(choice.kind, c.expected) << (c.asked ? display_host_name(*c.asked) : "nothing")
                                           << " asked, " << display_host_name(c.in_settings)
                                           << " set" << (c.attached ? ", with a terminal" : "");
    }
}

// This step is taken without the settings, so it must not settle what they may still change. With
// nothing asked, an attached terminal is claimed whether or not there is a display; with a display
// alone the settings are read first, and with neither the start is refused. Asking for a window,
// the full screen or the lock screen releases the terminal.
TEST(HostChoice, TheTerminalIsClaimedBeforeTheSettingsOnlyWhenItMayShowTheGate) {
    const struct {
        std::optional<Host> asked;
        bool attached;
        // In these rows the display makes a difference just where nothing is asked and no terminal
        // is attached. Fullscreen asked for without a display is not refused here.
        bool display;
        FirstStep expected;
    } cases[] = {
        {std::nullopt, true, true, FirstStep::claim_terminal},
        {std::nullopt, true, false, FirstStep::claim_terminal},
        {std::nullopt, false, true, FirstStep::read_settings},
        {std::nullopt, false, false, FirstStep::refuse},
        {Host::window, true, true, FirstStep::release_terminal},
        {Host::fullscreen, false, false, FirstStep::release_terminal},  // its own error follows
        {Host::terminal, true, false, FirstStep::read_settings},
        {Host::lock_screen, true, true, FirstStep::release_terminal},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(first_step(c.asked, c.attached, c.display), c.expected)
            << (c.asked ? display_host_name(*c.asked) : "nothing") << " asked, terminal "
            << c.attached << ", display " << c.display;
    }
}

TEST(HostChoice, TheSoundAndDisplayTablesAsEachHostTakesThem) {
    Settings settings;
    settings.display.colours = DisplaySettings::Colours::ansi16;
    settings.display.aspect = Aspect::crt_4_3;
    settings.display.font = "/usr/share/consolefonts/other.psf.gz";
    settings.sound.volume = 70;
    using Speaker = TerminalHostOptions::Speaker;
    const struct {
        SoundSettings::Output output;
        Speaker terminal_speaker;
        bool window_sound;  // a window has no bell
    } outputs[] = {
        {SoundSettings::Output::automatic, Speaker::automatic, true},
        {SoundSettings::Output::audio, Speaker::audio, true},
        {SoundSettings::Output::bell, Speaker::bell, false},
        {SoundSettings::Output::off, Speaker::off, false},
    };
    for (const auto& o : outputs) {
        settings.sound.output = o.output;
        const HostChoice choice = choose_host(Host::fullscreen, settings, true);
        EXPECT_EQ(choice.terminal.speaker, o.terminal_speaker);
        EXPECT_EQ(choice.window.sound, o.window_sound);
    }
    const HostChoice choice = choose_host(Host::fullscreen, settings, true);
    EXPECT_EQ(choice.terminal.colours, ColourChoice::ansi16);
    EXPECT_EQ(choice.terminal.volume, 70);
    EXPECT_EQ(choice.window.volume, 70);
    EXPECT_TRUE(choice.window.fullscreen);
    EXPECT_EQ(choice.window.aspect, Aspect::crt_4_3);
    EXPECT_EQ(choice.window.scale, Scale::automatic) << "the window host resolves it";
    EXPECT_EQ(choice.window.font, settings.display.font);
    EXPECT_FALSE(choose_host(Host::window, settings, true).window.fullscreen);
    EXPECT_EQ(choose_host(Host::window, Settings{}, true).window.font, kDefaultConsoleFont)
        << "no font set: the default console font";
}

// The message explains the missing terminal when the window was a fallback: nothing asked,
// automatic set and no terminal attached. The choice must therefore remember how it was made,
// since its kind alone cannot tell a fallback from a window that was asked for.
TEST(HostChoice, AWindowTakenForWantOfATerminalSaysSoWhenItFails) {
    const std::string error = "cannot open a window: there is no display (DISPLAY is not set)";
    EXPECT_EQ(host_failure(choose_host(std::nullopt, Settings{}, false), error),
              std::string(kNoTerminal) + ", and " + error);
    EXPECT_EQ(host_failure(choose_host(Host::window, Settings{}, false), error), error)
        << "a window asked for fails as itself";
    // A host named in the settings counts as wanted, so the error stands alone although no
    // terminal is attached here either.
    EXPECT_EQ(host_failure(choose_host(std::nullopt, with_host(Host::fullscreen), false), error),
              error);
}

}  // namespace
}  // namespace accessgate
