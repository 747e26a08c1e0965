/*
 * Makes the hash in two library steps: a setting string that carries method, cost and fresh salt,
 * then the hash of the phrase under that setting. A code 0 or a bad cost is refused before the
 * phrase is converted or the work area allocated.
 */
#include "password/hash_password.h"

#include <crypt.h>

#include <array>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "password/crypt_work.h"
#include "password/hash_limits.h"

namespace accessgate {

std::string hash_password(std::string_view cp437, unsigned long cost) {
    // crypt reads the phrase as a C string, so it would hash only what stands before the 0.
    if (cp437.find('\0') != std::string_view::npos) {
        throw std::invalid_argument("a password can't hold code 0");
    }
    const auto bad_cost = [cost] {
        return std::invalid_argument(yescrypt_cost_text() + ", not " + std::to_string(cost));
    };
    // The library itself goes higher: cost 8 would get a setting, but one check would then need
    // 128 MiB.
    if (cost > kMaxYescryptCost) {
        throw bad_cost();
    }
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
    // Null random bytes: libxcrypt takes the salt from the system's random source.
    if (crypt_gensalt_rn("$y$", cost, nullptr, 0, setting.data(), setting.size()) == nullptr) {
        if (errno == EINVAL) {
            throw bad_cost();
        }
        throw std::system_error(errno, std::generic_category(), "cannot make a password salt");
    }
    const SecretBytes phrase = utf8_phrase(cp437);
    CryptWork work;
    const char* hash = work.hash(phrase.c_str(), setting.data());
    if (hash == nullptr && errno == ENOMEM) {
        throw std::runtime_error("cannot hash the password: out of memory (" + check_memory_text() +
                                 ")");
    }
    if (hash == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot hash the password");
    }
    // The hash lies in the work area, which is wiped on return, so the caller gets a copy.
    return std::string(hash);
}

}  // namespace accessgate
