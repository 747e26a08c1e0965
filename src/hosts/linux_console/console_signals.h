#pragma once
// What signal handlers must reach on the Linux console. A handler can reach nothing but
// static storage, so this one record is, like the terminal's, an exception to the rule
// against global state: it is written on the main thread and read by two handlers.
// - The switch signals: while switching is held, the kernel asks the console's owner
//   with kRefuseSignal before it leaves the console, and the handler refuses at once
//   (VT_RELDISP 0), whatever the rest of the program is doing.
// - The restoring handler of the fatal signals (os/signals.h) puts back what the gate
//   changed: the speaker off, switching, SysRq's value, the kernel's messages on the
//   console. (The palette's reset is part of
//   the terminal's own restoring bytes.)
#include <linux/vt.h>
#include <signal.h>

#include <string_view>

namespace accessgate::console_signals {

// The signal the kernel sends before a switch away from a held console, and the one
// after a switch to it (which the gate never lets happen, but must answer).
inline const int kRefuseSignal = SIGUSR1;
inline const int kAcquireSignal = SIGUSR2;

// The speaker on `fd` is switched off by the restoring handler; -1: nothing to switch.
void arm_speaker(int fd);

// From now on, every request to leave the console on `fd` is refused; the restoring
// handler puts `saved` back. Installs the two switch signals' handlers.
void hold_switching(int fd, const vt_mode& saved);
// The switch signals' handlers as they were before hold_switching.
void release_switching();

// The restoring handler writes `saved` (at most 15 bytes) into /proc/sys/kernel/sysrq.
void arm_sysrq(std::string_view saved);
void disarm_sysrq();

// klogctl's actions that keep the kernel's messages off the console and put its console
// log level back (SYSLOG_ACTION_CONSOLE_OFF and _ON).
inline const int kConsoleOff = 6;
inline const int kConsoleOn = 7;
// The restoring handler puts the console log level back (kConsoleOn).
void arm_kernel_messages();
void disarm_kernel_messages();

// The restoring handler shows console `number` again through `fd` (VT_ACTIVATE), after
// giving back the switching: the user's console, when the gate runs on a spare one.
void arm_return(int fd, int number);
void disarm_return();

}  // namespace accessgate::console_signals
