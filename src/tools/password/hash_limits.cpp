/*
 * Builds the wording of the work limits from the constants themselves, so the messages follow when
 * a limit changes.
 */
#include "password/hash_limits.h"

namespace accessgate {
namespace {

std::string mebibytes(std::size_t bytes) {
    // The shift drops any remainder: 64 << 20 bytes reads as 64, one and a half MiB as 1.
    return std::to_string(bytes >> 20) + " MiB";
}

}  // namespace

std::string check_memory_text() {
    return "a check takes up to " + mebibytes(kCheckMemoryBytes);
}

std::string work_limits_text() {
    // The time is fixed text, not computed from the costs.
    return "at most about 0.25 s and " + mebibytes(kCheckMemoryBytes) + ": yescrypt cost " +
           std::to_string(kMaxYescryptCost) + ", scrypt cost " + std::to_string(kMaxScryptCost) +
           ", bcrypt cost " + std::to_string(kMaxBcryptCost) + ", sha512crypt " +
           std::to_string(kMaxShaCryptRounds) + " rounds";
}

std::string yescrypt_cost_text() {
    return "yescrypt takes a cost from " + std::to_string(kCheapestYescryptCost) + " to " +
           std::to_string(kMaxYescryptCost) + " (0 = default)";
}

}  // namespace accessgate
