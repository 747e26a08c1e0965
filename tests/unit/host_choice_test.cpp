// Which host shows the gate: the command line over the settings, "auto" by the terminal.
#include <gtest/gtest.h>

#include "program/host_choice.h"

namespace accessgate {
namespace {

TEST(HostChoice, AutoTakesTheTerminalWhenAttachedAndAWindowOtherwise) {
    using Host = DisplaySettings::Host;
    const struct {
        Host chosen;
        bool attached;
        HostKind expected;
    } cases[] = {
        {Host::automatic, true, HostKind::terminal},
        {Host::automatic, false, HostKind::window},
        {Host::terminal, false, HostKind::terminal},
        {Host::window, true, HostKind::window},
        {Host::fullscreen, true, HostKind::fullscreen},
        {Host::fullscreen, false, HostKind::fullscreen},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(resolve_host(c.chosen, c.attached), c.expected)
            << display_host_name(c.chosen) << (c.attached ? " with a terminal" : "");
    }
}

}  // namespace
}  // namespace accessgate
