// accessgate-release CONSOLE: the end of the console unit accessgate@CONSOLE.service,
// run by its companion accessgate-consoles@CONSOLE.service as systemd stops it, once no
// gate of the unit will start again. Gives back what the unit's gates held across
// themselves: console switching unlocked, SysRq's value from before the first gate, the
// kernel's messages on the console. CONSOLE is the instance's name, tty1 to tty63.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include "linux_console/console_release.h"
#include "linux_console/virtual_console.h"
#include "os/descriptor.h"
#include "os/exit_status.h"

namespace {

constexpr const char* kProgram = "accessgate-release";

}  // namespace

int main(int argc, char** argv) {
    const std::optional<int> number =
        argc == 2 ? accessgate::virtual_console_named(argv[1]) : std::nullopt;
    if (!number) {
        std::fprintf(stderr, "usage: %s ttyN\n", kProgram);
        return accessgate::exit_status::kStartupFailure;
    }
    // Any virtual console takes the switching lock's ioctl; /dev/tty0 is root's.
    const accessgate::Descriptor control(::open("/dev/tty0", O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!control.valid()) {
        std::perror("accessgate-release: /dev/tty0");
        return accessgate::exit_status::kRuntimeError;
    }
    const accessgate::ReleaseOutcome outcome =
        accessgate::release_held_consoles(control.get(), *number);
    for (const std::string& failure : outcome.failures) {
        std::fprintf(stderr, "%s: %s\n", kProgram, failure.c_str());
    }
    return outcome.failures.empty() ? 0 : accessgate::exit_status::kRuntimeError;
}
