#pragma once
// The process holds typed passwords for a moment: it must never be written to a core
// file or be read by a debugger of the same user.

namespace accessgate {

// No core file (RLIMIT_CORE 0, soft and hard) and the process not dumpable, which also
// keeps other processes of the user from tracing it or reading its memory.
void forbid_core_dumps();

}  // namespace accessgate
