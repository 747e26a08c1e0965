#pragma once
// The kernel's SysRq switch, /proc/sys/kernel/sysrq: 0 turns every Alt+SysRq request off.
#include <string>

namespace accessgate {

inline const char* const kSysrqFile = "/proc/sys/kernel/sysrq";
inline const char* const kSysrqOff = "0\n";

// Its value as the kernel gives it ("438\n"); empty when it cannot be read.
std::string read_sysrq();
// Whether `value` was written whole; errno says why not.
bool write_sysrq(const std::string& value);

}  // namespace accessgate
