#pragma once
// Writing a whole buffer to a file descriptor.
#include <string_view>

namespace accessgate {

// Writes all of `bytes` to `fd`, going on after interruptions and waiting out a full
// non-blocking descriptor. False, with errno set, when the descriptor takes no more.
bool write_fully(int fd, std::string_view bytes);

}  // namespace accessgate
