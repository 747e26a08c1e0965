#include "password/hash_problem.h"

#include <crypt.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <optional>
#include <string>
#include <utility>

#include "password/crypt_work.h"
#include "password/hash_form.h"
#include "password/hash_limits.h"

namespace accessgate {
namespace {

// The costs libxcrypt's salt generator takes for the yescrypt family.
constexpr unsigned long kMaxGeneratedCost = 11;
// scrypt's "$7$" salt opens with 11 characters of parameters.
constexpr std::size_t kScryptParameterLength = 11;

enum class Work { bounded, too_costly, unknown };

// The parameters of a generated salt for `prefix`: the text behind the prefix up to the
// next '$' (or its first `length` characters).
std::string_view parameters_of(std::string_view hash, std::string_view prefix,
                               std::size_t length = std::string_view::npos) {
    std::string_view rest = hash.substr(prefix.size());
    rest = rest.substr(0, rest.find('$'));
    return rest.substr(0, std::min(length, rest.size()));
}

// Whether the hash's parameters are those of a generated salt of `max_cost` or less.
Work generated_work(std::string_view hash, const char* prefix, std::size_t length,
                    unsigned long max_cost) {
    const std::string_view wanted = parameters_of(hash, prefix, length);
    for (unsigned long cost = 1; cost <= kMaxGeneratedCost; ++cost) {
        char salt[CRYPT_GENSALT_OUTPUT_SIZE];
        if (crypt_gensalt_rn(prefix, cost, nullptr, 0, salt, sizeof salt) != nullptr &&
            parameters_of(salt, prefix, length) == wanted) {
            return cost <= max_cost ? Work::bounded : Work::too_costly;
        }
    }
    return Work::unknown;
}

// A decimal number of at most 9 digits, or -1.
long decimal(std::string_view digits) {
    if (digits.empty() || digits.size() > 9) {
        return -1;
    }
    long value = 0;
    for (const char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

Work work_asked(std::string_view hash) {
    if (hash.starts_with("$y$")) {
        return generated_work(hash, "$y$", std::string_view::npos, kMaxYescryptCost);
    }
    if (hash.starts_with("$gy$")) {
        return generated_work(hash, "$gy$", std::string_view::npos, kMaxYescryptCost);
    }
    if (hash.starts_with("$7$")) {
        return generated_work(hash, "$7$", kScryptParameterLength, kMaxScryptCost);
    }
    if (hash.starts_with("$2")) {
        // $2b$NN$: two digits of cost.
        const long cost = hash.size() >= 6 ? decimal(hash.substr(4, 2)) : -1;
        if (cost < 0) {
            return Work::unknown;
        }
        return cost <= kMaxBcryptCost ? Work::bounded : Work::too_costly;
    }
    for (const std::string_view prefix : {"$6$rounds=", "$5$rounds="}) {
        if (hash.starts_with(prefix)) {
            const std::string_view digits = parameters_of(hash, prefix);
            if (digits.size() > 9 && decimal(digits.substr(0, 9)) >= 0) {
                return Work::too_costly;  // ten digits or more
            }
            const long rounds = decimal(digits);
            if (rounds < 0) {
                return Work::unknown;
            }
            return rounds <= kMaxShaCryptRounds ? Work::bounded : Work::too_costly;
        }
    }
    return Work::bounded;
}

// Whether hashing with `hash` as the setting gives a hash of the same length; nullopt
// when there was not the memory to find out.
std::optional<bool> hashes_whole(const std::string& hash) {
    CryptWork work;
    const char* sample = work.hash("", hash.c_str());
    if (sample == nullptr && errno == ENOMEM) {
        return std::nullopt;
    }
    return sample != nullptr && std::string_view(sample).size() == hash.size();
}

}  // namespace

std::string password_hash_problem(std::string_view hash) {
    if (hash.empty()) {
        return "the password hash is empty";
    }
    if (hash.find('\0') != std::string_view::npos) {
        return "the password hash holds a byte 0";
    }
    const std::string text(hash);
    switch (crypt_checksalt(text.c_str())) {
        case CRYPT_SALT_OK:
            break;
        case CRYPT_SALT_METHOD_LEGACY:
            // Any text of letters reads as a DES salt: a password stored in the clear
            // lands here too.
            if (hash_method_name(hash) == "an unknown method") {
                return "the password is not a crypt(3) hash";
            }
            return "the password hash uses the weak method " + std::string(hash_method_name(hash));
        case CRYPT_SALT_METHOD_DISABLED:
            return "the password hash uses the method " + std::string(hash_method_name(hash)) +
                   ", which this system has disabled";
        case CRYPT_SALT_TOO_CHEAP:
            return "the password hash is too cheap to compute";
        default:
            return "the password is not a crypt(3) hash";
    }
    switch (work_asked(hash)) {
        case Work::bounded:
            break;
        case Work::too_costly:
            return "the password hash asks for more work than a login check may take (" +
                   work_limits_text() + ")";
        case Work::unknown:
            return "the password hash is damaged (parameters that no hash of its method has)";
    }
    // crypt_checksalt looks only at the prefix; the form of the rest shows whether the hash
    // is complete (a truncated hash would never match anything). Only a method whose
    // layout is not known is hashed once for that.
    std::optional<bool> whole = hash_form_whole(hash);
    if (!whole) {
        whole = hashes_whole(text);
        if (!whole) {
            return "there is not the memory to check the password hash (" + check_memory_text() +
                   ")";
        }
    }
    if (!*whole) {
        return "the password hash is damaged (bad parameters or incomplete)";
    }
    return {};
}

std::string_view hash_method_name(std::string_view hash) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 15> kPrefixes{{
        {"$y$", "yescrypt"},
        {"$gy$", "gost-yescrypt"},
        {"$7$", "scrypt"},
        {"$2b$", "bcrypt"},
        {"$2a$", "bcrypt-a"},
        {"$2y$", "bcrypt-y"},
        {"$2x$", "bcrypt-x"},
        {"$6$", "sha512crypt"},
        {"$5$", "sha256crypt"},
        {"$sha1$", "sha1crypt"},
        {"$md5", "sunmd5"},
        {"$1$", "md5crypt"},
        {"$3$", "nt"},
        {"_", "bsdicrypt"},
        {"$", "an unknown method"},
    }};
    for (const auto& [prefix, name] : kPrefixes) {
        if (hash.starts_with(prefix)) {
            return name;
        }
    }
    // The traditional DES hash: 2 salt and 11 hash characters, no prefix.
    return hash.size() == 13 ? "descrypt" : "an unknown method";
}

}  // namespace accessgate
