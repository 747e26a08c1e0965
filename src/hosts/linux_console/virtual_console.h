#pragma once
// The Linux virtual console: whether a terminal is one (/dev/tty1 to /dev/tty63, the
// kernel's text consoles), which one, and whether the PC speaker has a driver.
#include <optional>
#include <string_view>

namespace accessgate {

inline constexpr int kLastVirtualConsole = 63;  // the kernel's MAX_NR_CONSOLES

// The console's number (1 to 63) when `fd` is a Linux virtual console; nullopt otherwise.
std::optional<int> virtual_console_number(int fd);

// The number of a console's name, "tty1" to "tty63" (a systemd instance's name); nullopt
// for any other text.
std::optional<int> virtual_console_named(std::string_view name);

// The console shown now (VT_GETSTATE), or nullopt when the kernel does not say.
std::optional<int> shown_virtual_console(int fd);

// Whether an input device that makes sounds (the PC speaker's driver, pcspkr) is there:
// without one the console's tones go nowhere.
bool console_speaker_present();

}  // namespace accessgate
