#include "settings/password_hash.h"

#include <crypt.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <memory>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "console/cp437.h"
#include "machine/stack_wipe.h"
#include "settings/hash_form.h"

namespace accessgate {
namespace {

// The work a stored hash may ask for. Its parameters are read from the hash itself, so a
// hand-edited or damaged one could otherwise stall every start and every check for
// minutes or take gigabytes. The yescrypt family is held to the parameters libxcrypt's own
// salt generator makes (costs 1 to 11, up to about 2 s here); the others to costs of the
// same order.
constexpr unsigned long kMaxGeneratedCost = 11;
constexpr int kMaxBcryptCost = 15;
constexpr long kMaxShaCryptRounds = 1'000'000;
// scrypt's "$7$" salt opens with 11 characters of parameters.
constexpr std::size_t kScryptParameterLength = 11;

// The parameters of a generated salt for `prefix`: the text behind the prefix up to the
// next '$' (or its first `length` characters).
std::string_view parameters_of(std::string_view hash, std::string_view prefix,
                               std::size_t length = std::string_view::npos) {
    std::string_view rest = hash.substr(prefix.size());
    rest = rest.substr(0, rest.find('$'));
    return rest.substr(0, std::min(length, rest.size()));
}

bool parameters_generated(std::string_view hash, const char* prefix, std::size_t length) {
    const std::string_view wanted = parameters_of(hash, prefix, length);
    for (unsigned long cost = 1; cost <= kMaxGeneratedCost; ++cost) {
        char salt[CRYPT_GENSALT_OUTPUT_SIZE];
        if (crypt_gensalt_rn(prefix, cost, nullptr, 0, salt, sizeof salt) != nullptr &&
            parameters_of(salt, prefix, length) == wanted) {
            return true;
        }
    }
    return false;
}

bool work_factor_bounded(std::string_view hash) {
    if (hash.starts_with("$y$")) {
        return parameters_generated(hash, "$y$", std::string_view::npos);
    }
    if (hash.starts_with("$gy$")) {
        return parameters_generated(hash, "$gy$", std::string_view::npos);
    }
    if (hash.starts_with("$7$")) {
        return parameters_generated(hash, "$7$", kScryptParameterLength);
    }
    if (hash.starts_with("$2")) {
        // $2b$NN$: two digits of cost.
        const std::string_view cost = hash.substr(4, 2);
        return cost.size() == 2 && std::isdigit(static_cast<unsigned char>(cost[0])) &&
               std::isdigit(static_cast<unsigned char>(cost[1])) &&
               (cost[0] - '0') * 10 + (cost[1] - '0') <= kMaxBcryptCost;
    }
    for (const std::string_view prefix : {"$6$rounds=", "$5$rounds="}) {
        if (!hash.starts_with(prefix)) {
            continue;
        }
        const std::string_view digits = parameters_of(hash, prefix);
        if (digits.empty() || digits.size() > 9) {
            return false;
        }
        long rounds = 0;
        for (char c : digits) {
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                return false;
            }
            rounds = rounds * 10 + (c - '0');
        }
        return rounds <= kMaxShaCryptRounds;
    }
    return true;
}

// Longest line the line editor delivers, and the longest UTF-8 form of one code page 437
// character.
constexpr std::size_t kMaxPasswordBytes = 255;
constexpr std::size_t kMaxUtf8PerCharacter = 3;

// The UTF-8 form of a password, built in place so that no copy of it is left behind in
// released heap memory; wiped when it goes.
class SecretUtf8 {
  public:
    explicit SecretUtf8(std::string_view cp437) {
        if (cp437.size() > kMaxPasswordBytes) {
            throw std::invalid_argument("a password is at most 255 characters long");
        }
        for (const char byte : cp437) {
            const std::string_view glyph = cp437_glyph_utf8(static_cast<std::uint8_t>(byte));
            glyph.copy(bytes_.data() + length_, glyph.size());
            length_ += glyph.size();
        }
        bytes_[length_] = '\0';
    }
    ~SecretUtf8() { explicit_bzero(bytes_.data(), bytes_.size()); }
    SecretUtf8(const SecretUtf8&) = delete;
    SecretUtf8& operator=(const SecretUtf8&) = delete;

    const char* c_str() const { return bytes_.data(); }

  private:
    std::array<char, kMaxPasswordBytes * kMaxUtf8PerCharacter + 1> bytes_{};
    std::size_t length_ = 0;
};

// libxcrypt's work area (32 KiB, so on the heap): zeroed before use as crypt_rn asks, and
// wiped afterwards because it holds the phrase and the computed hash.
class CryptWork {
  public:
    CryptWork() : data_(std::make_unique<crypt_data>()) {}
    ~CryptWork() { explicit_bzero(data_.get(), sizeof(crypt_data)); }
    CryptWork(const CryptWork&) = delete;
    CryptWork& operator=(const CryptWork&) = delete;

    // The hash of `phrase` with `setting`, or null (errno set) when crypt fails.
    const char* hash(const char* phrase, const char* setting) {
        const char* out = crypt_rn(phrase, setting, data_.get(), sizeof(crypt_data));
        // A failed hash starts with '*'; crypt_rn returns null then, but be strict.
        return out != nullptr && out[0] != '*' ? out : nullptr;
    }

  private:
    std::unique_ptr<crypt_data> data_;
};

// Whether hashing with `hash` as the setting gives a hash of the same length.
bool hashes_whole(const std::string& hash) {
    CryptWork work;
    const char* sample = work.hash("", hash.c_str());
    return sample != nullptr && std::string_view(sample).size() == hash.size();
}

bool holds_zero_byte(std::string_view bytes) {
    return bytes.find('\0') != std::string_view::npos;
}

}  // namespace

bool equal_in_constant_time(std::string_view actual, std::string_view expected) {
    unsigned difference = actual.size() == expected.size() ? 0 : 1;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const unsigned char a = i < actual.size() ? static_cast<unsigned char>(actual[i]) : 0;
        difference |= a ^ static_cast<unsigned char>(expected[i]);
    }
    return difference == 0;
}

PasswordVerifier::PasswordVerifier(std::string hash) : hash_(std::move(hash)) {}

bool PasswordVerifier::matches(const Text& entry) const {
    // crypt reads a C string, so a byte 0 (an extended key) would cut the entry short;
    // such an entry, and one of another length, is wrong without being hashed.
    if (entry.length() != kPasswordLength || holds_zero_byte(entry.bytes()) ||
        holds_zero_byte(hash_)) {
        return false;
    }
    const bool equal = hash_matches(entry);
    // The hash function's own frames held the entry in some form.
    wipe_stack_below();
    return equal;
}

bool PasswordVerifier::hash_matches(const Text& entry) const {
    const SecretUtf8 phrase(entry.bytes());
    CryptWork work;
    const char* computed = work.hash(phrase.c_str(), hash_.c_str());
    return computed != nullptr && equal_in_constant_time(computed, hash_);
}

std::string hash_password(std::string_view cp437, unsigned long cost) {
    if (holds_zero_byte(cp437)) {
        throw std::invalid_argument("a password can't hold code 0");
    }
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
    // Null random bytes: libxcrypt takes the salt from the system's random source.
    if (crypt_gensalt_rn("$y$", cost, nullptr, 0, setting.data(), setting.size()) == nullptr) {
        if (errno == EINVAL) {
            throw std::invalid_argument("yescrypt takes a cost from 1 to 11 (0 = default), not " +
                                        std::to_string(cost));
        }
        throw std::system_error(errno, std::generic_category(), "cannot make a password salt");
    }
    const SecretUtf8 phrase(cp437);
    CryptWork work;
    const char* hash = work.hash(phrase.c_str(), setting.data());
    if (hash == nullptr) {
        throw std::system_error(errno, std::generic_category(), "cannot hash the password");
    }
    return std::string(hash);
}

std::string password_hash_problem(std::string_view hash) {
    if (hash.empty()) {
        return "the password hash is empty";
    }
    if (holds_zero_byte(hash)) {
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
    if (!work_factor_bounded(hash)) {
        return "the password hash is damaged or asks for more work than a login check may "
               "take";
    }
    // crypt_checksalt looks only at the prefix; the form of the rest shows whether the hash
    // is complete (a truncated hash would never match anything). Only a method whose
    // layout is not known is hashed once for that.
    if (const std::optional<bool> whole = hash_form_whole(hash);
        whole ? !*whole : !hashes_whole(text)) {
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
