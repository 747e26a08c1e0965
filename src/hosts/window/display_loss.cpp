#include "window/display_loss.h"

// Before Xlib, whose macros (KeyPress among them) would clash with the machine's names.
#include "core/host.h"
#include "os/exit_status.h"

#include <X11/Xlib.h>
#include <unistd.h>

namespace accessgate {

namespace {

constexpr char kDisplayLostMessage[] = "accessgate: the display went away\n";

int end_program_on_io_error(Display* /*display*/) {
    [[maybe_unused]] const ssize_t n =
        write(STDERR_FILENO, kDisplayLostMessage, sizeof kDisplayLostMessage - 1);
    _exit(exit_status::kDisplayLost);
}

}  // namespace

void end_on_lost_display() {
    XSetIOErrorHandler(end_program_on_io_error);
}

}  // namespace accessgate
