#pragma once
// The Linux virtual console: whether a terminal is one (/dev/tty1 to /dev/tty63, the
// kernel's text consoles), which one, and whether the PC speaker has a driver.
#include <optional>

namespace accessgate {

// The console's number (1 to 63) when `fd` is a Linux virtual console; nullopt otherwise.
std::optional<int> virtual_console_number(int fd);

// The console shown now (VT_GETSTATE), or nullopt when the kernel does not say.
std::optional<int> shown_virtual_console(int fd);

// Whether an input device that makes sounds (the PC speaker's driver, pcspkr) is there:
// without one the console's tones go nowhere.
bool console_speaker_present();

}  // namespace accessgate
