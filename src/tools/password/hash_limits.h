#pragma once
// The work a stored hash may ask for. Its parameters are read from the hash itself, so a
// hand-edited or damaged one could otherwise stall every start and every check for
// minutes or take gigabytes. One check is held near 0.25 s and to 64 MiB at most (measured
// on a current machine: yescrypt cost 7 takes 64 MiB and 0.1 s, cost 8 128 MiB; scrypt
// cost 7 64 MiB and 0.2 s; bcrypt 12 about 0.3 s and sha512crypt 500,000 rounds about
// 0.25 s, with next to no memory). The yescrypt family is held to the parameters
// libxcrypt's own salt generator makes, up to these costs.
#include <cstddef>
#include <string>

namespace accessgate {

// The yescrypt costs the gate takes: 1 (cheapest, for tests and the simulator) to 7 (64 MiB
// a check; libxcrypt goes on to 11, 1 GiB); 0 asks for the library's default (5).
inline constexpr unsigned long kCheapestYescryptCost = 1;
inline constexpr unsigned long kMaxYescryptCost = 7;
inline constexpr unsigned long kMaxScryptCost = 7;
inline constexpr int kMaxBcryptCost = 12;
inline constexpr long kMaxShaCryptRounds = 500'000;

// What one check needs at most.
inline constexpr std::size_t kCheckMemoryBytes = std::size_t{64} << 20;

// "a check takes up to 64 MiB", for the messages when memory runs out.
std::string check_memory_text();
// "at most about 0.25 s and 64 MiB: yescrypt cost 7, ...", the bounds in full.
std::string work_limits_text();
// "yescrypt takes a cost from 1 to 7 (0 = default)".
std::string yescrypt_cost_text();

}  // namespace accessgate
