#include "settings/password_hash.h"

#include <crypt.h>
#include <string.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "console/cp437.h"
#include "machine/stack_wipe.h"
#include "os/host_error.h"
#include "settings/hash_form.h"

namespace accessgate {
namespace {

// The work a stored hash may ask for. Its parameters are read from the hash itself, so a
// hand-edited or damaged one could otherwise stall every start and every check for
// minutes or take gigabytes. One check is held near 0.25 s and to 64 MiB at most (measured
// on a current machine: yescrypt cost 7 takes 64 MiB and 0.1 s, cost 8 128 MiB; scrypt
// cost 7 64 MiB and 0.2 s; bcrypt 12 about 0.3 s and sha512crypt 500,000 rounds about
// 0.25 s, with next to no memory). The yescrypt family is held to the parameters
// libxcrypt's own salt generator makes, up to these costs.
constexpr unsigned long kMaxYescryptCost = 7;
constexpr unsigned long kMaxScryptCost = 7;
constexpr int kMaxBcryptCost = 12;
constexpr long kMaxShaCryptRounds = 500'000;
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

// What one check needs at most, for the message when memory runs out.
constexpr const char* kCheckMemory = "a check takes up to 64 MiB";
constexpr std::size_t kCheckMemoryBytes = std::size_t{64} << 20;

// Whether the memory of one check is short now: crypt failing on a sound hash is most
// likely that, as libxcrypt does not say.
bool memory_short() {
    const std::unique_ptr<char[]> room(new (std::nothrow) char[kCheckMemoryBytes]);
    return room == nullptr;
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
    const Verdict verdict = hash_matches(entry);
    const int error = errno;
    // The hash function's own frames held the entry in some form.
    wipe_stack_below();
    if (verdict == Verdict::failed) {
        // Not a wrong entry: the right password would fail the same way.
        if (error == ENOMEM || memory_short()) {
            throw HostError(std::string("cannot check the password: out of memory (") +
                            kCheckMemory + ")");
        }
        throw HostError(std::string("cannot check the password: ") + std::strerror(error));
    }
    return verdict == Verdict::match;
}

PasswordVerifier::Verdict PasswordVerifier::hash_matches(const Text& entry) const {
    const SecretUtf8 phrase(entry.bytes());
    CryptWork work;
    const char* computed = work.hash(phrase.c_str(), hash_.c_str());
    if (computed == nullptr) {
        // libxcrypt reports most failures as EINVAL, a lack of memory included. A hash
        // that passes the start-up checks is one that crypt computes: its failure is the
        // system's. Any other hash (the verifier is not told which) matches nothing.
        const int error = errno;
        const bool sound = password_hash_problem(hash_).empty();
        errno = error;
        return error == ENOMEM || sound ? Verdict::failed : Verdict::differs;
    }
    return equal_in_constant_time(computed, hash_) ? Verdict::match : Verdict::differs;
}

std::string hash_password(std::string_view cp437, unsigned long cost) {
    if (holds_zero_byte(cp437)) {
        throw std::invalid_argument("a password can't hold code 0");
    }
    if (cost > kMaxYescryptCost) {
        throw std::invalid_argument("yescrypt takes a cost from 1 to 7 (0 = default), not " +
                                    std::to_string(cost));
    }
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
    // Null random bytes: libxcrypt takes the salt from the system's random source.
    if (crypt_gensalt_rn("$y$", cost, nullptr, 0, setting.data(), setting.size()) == nullptr) {
        if (errno == EINVAL) {
            throw std::invalid_argument("yescrypt takes a cost from 1 to 7 (0 = default), not " +
                                        std::to_string(cost));
        }
        throw std::system_error(errno, std::generic_category(), "cannot make a password salt");
    }
    const SecretUtf8 phrase(cp437);
    CryptWork work;
    const char* hash = work.hash(phrase.c_str(), setting.data());
    if (hash == nullptr && errno == ENOMEM) {
        throw std::runtime_error(std::string("cannot hash the password: out of memory (") +
                                 kCheckMemory + ")");
    }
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
    switch (work_asked(hash)) {
        case Work::bounded:
            break;
        case Work::too_costly:
            return "the password hash asks for more work than a login check may take (at most "
                   "about 0.25 s and 64 MiB: yescrypt and scrypt cost 7, bcrypt cost 12, "
                   "sha512crypt 500000 rounds)";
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
            return std::string("there is not the memory to check the password hash (") +
                   kCheckMemory + ")";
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
