#pragma once
// A console of the gate's own for --all-consoles run where someone is logged in, as
// vlock -n and physlock do: the gate takes a free console (VT_OPENQRY), shows it
// (VT_ACTIVATE, VT_WAITACTIVE) and runs there, on standard input and output, so that
// the user's console keeps its text, palette (an ESC ] P one included, which the kernel
// cannot read back), font, keyboard mode and cursor: the gate never writes to it.
//
// At the end the user's console is shown again and the spare one freed
// (VT_DISALLOCATE); the restoring handler of the fatal signals switches back too. After
// a SIGKILL the kernel lets a switch through again, and Alt+Fn reaches the user's
// console.
#include <memory>

namespace accessgate {

class SpareConsole {
  public:
    // Whether someone is logged in on the console on `fd` (a living user process in
    // utmp for it) and the gate runs as root, which alone may hold a console that is not
    // its controlling terminal: then the gate runs on a spare console. The boot unit's
    // console has no user; a user without root locks in place.
    static bool wanted(int fd);

    // Takes a free console and shows it, with standard input and output moved to it;
    // the user's console (standard input now) must be the one shown. Throws HostError
    // with one line when it can't, having changed nothing.
    static std::unique_ptr<SpareConsole> take();
    ~SpareConsole();
    SpareConsole(const SpareConsole&) = delete;
    SpareConsole& operator=(const SpareConsole&) = delete;

  private:
    SpareConsole(int control_fd, int user_number, int spare_number, int saved_in, int saved_out)
        : control_fd_(control_fd),
          user_number_(user_number),
          spare_number_(spare_number),
          saved_in_(saved_in),
          saved_out_(saved_out) {}

    int control_fd_;  // the user's console, kept open for the switches back
    int user_number_;
    int spare_number_;
    int saved_in_;  // the user's standard input and output
    int saved_out_;
};

}  // namespace accessgate
