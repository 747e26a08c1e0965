#include "password/hash_form.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace accessgate {

namespace {

// Every method here writes its salt and hash in the 64 characters ./0-9A-Za-z (bcrypt
// orders them differently, but uses the same set).
bool in_crypt_alphabet(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) {
        return c == '.' || c == '/' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') ||
               (c >= 'a' && c <= 'z');
    });
}

bool decimal_at_least(std::string_view digits, long least) {
    if (digits.empty() || digits.size() > 9 || digits[0] == '0') {
        return false;  // crypt writes no leading zero, so such a hash never matches
    }
    long value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return value >= least;
}

// "SALT$HASH" with a salt of the alphabet (of `max_salt` characters at most) and a hash
// of exactly `hash_length` of them.
bool salt_and_hash(std::string_view rest, std::size_t max_salt, std::size_t hash_length) {
    const std::size_t dollar = rest.find('$');
    if (dollar == std::string_view::npos) {
        return false;
    }
    const std::string_view salt = rest.substr(0, dollar);
    const std::string_view hash = rest.substr(dollar + 1);
    return !salt.empty() && salt.size() <= max_salt && in_crypt_alphabet(salt) &&
           hash.size() == hash_length && in_crypt_alphabet(hash);
}

// yescrypt and gost-yescrypt: $y$PARAMS$SALT$HASH, the hash 32 bytes in 43 characters.
bool yescrypt_whole(std::string_view rest) {
    constexpr std::size_t kHashLength = 43;
    const std::size_t dollar = rest.find('$');
    if (dollar == 0 || dollar == std::string_view::npos ||
        !in_crypt_alphabet(rest.substr(0, dollar))) {
        return false;
    }
    return salt_and_hash(rest.substr(dollar + 1), std::string_view::npos, kHashLength);
}

// scrypt: $7$ and 11 characters of parameters, then SALT$HASH with a 43-character hash.
bool scrypt_whole(std::string_view rest) {
    constexpr std::size_t kParameterLength = 11;
    constexpr std::size_t kHashLength = 43;
    return rest.size() > kParameterLength && in_crypt_alphabet(rest.substr(0, kParameterLength)) &&
           salt_and_hash(rest.substr(kParameterLength), std::string_view::npos, kHashLength);
}

// bcrypt: $2b$NN$ with a cost of 04 to 31, then 22 characters of salt and 31 of hash.
bool bcrypt_whole(std::string_view rest) {
    constexpr std::size_t kSaltAndHashLength = 22 + 31;
    if (rest.size() != 3 + kSaltAndHashLength || rest[2] != '$') {
        return false;
    }
    const char tens = rest[0];
    const char ones = rest[1];
    if (tens < '0' || tens > '3' || ones < '0' || ones > '9') {
        return false;
    }
    const int cost = (tens - '0') * 10 + (ones - '0');
    return cost >= 4 && cost <= 31 && in_crypt_alphabet(rest.substr(3));
}

// sha512crypt: $6$[rounds=N$]SALT$HASH, a salt of up to 16 characters, 86 of hash. crypt
// writes rounds from 1000 on; a hash that names fewer would never be reproduced.
bool sha512crypt_whole(std::string_view rest) {
    constexpr std::size_t kMaxSalt = 16;
    constexpr std::size_t kHashLength = 86;
    constexpr std::string_view kRounds = "rounds=";
    constexpr long kMinRounds = 1000;
    if (rest.starts_with(kRounds)) {
        rest.remove_prefix(kRounds.size());
        const std::size_t dollar = rest.find('$');
        if (dollar == std::string_view::npos ||
            !decimal_at_least(rest.substr(0, dollar), kMinRounds)) {
            return false;
        }
        rest.remove_prefix(dollar + 1);
    }
    return salt_and_hash(rest, kMaxSalt, kHashLength);
}

struct Layout {
    std::string_view prefix;
    bool (*whole)(std::string_view rest);
};

// The methods libxcrypt rates as sound.
constexpr std::array<Layout, 7> kLayouts{{
    {"$y$", yescrypt_whole},
    {"$gy$", yescrypt_whole},
    {"$7$", scrypt_whole},
    {"$2b$", bcrypt_whole},
    {"$2a$", bcrypt_whole},
    {"$2y$", bcrypt_whole},
    {"$6$", sha512crypt_whole},
}};

}  // namespace

std::optional<bool> hash_form_whole(std::string_view hash) {
    for (const Layout& layout : kLayouts) {
        if (hash.starts_with(layout.prefix)) {
            return layout.whole(hash.substr(layout.prefix.size()));
        }
    }
    return std::nullopt;
}

}  // namespace accessgate
