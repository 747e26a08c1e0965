#pragma once
// The kernel's console log level, /proc/sys/kernel/printk: its first number is the level
// a message must be under to reach the console, its third the least that level may be
// (SYSLOG_ACTION_CONSOLE_OFF and dmesg -D set it to that).
#include <string_view>

namespace accessgate {

inline const char* const kPrintkFile = "/proc/sys/kernel/printk";

// Whether the text of that file says the console gets the emergencies' messages alone;
// false for a text that is not four numbers.
bool kernel_messages_off_in(std::string_view printk_text);
// The same for the running kernel; false when the file cannot be read.
bool kernel_messages_off();

}  // namespace accessgate
