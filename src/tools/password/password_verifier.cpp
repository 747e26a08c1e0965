#include "password/password_verifier.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "core/stack_wipe.h"
#include "os/host_error.h"
#include "password/crypt_work.h"
#include "password/hash_limits.h"
#include "password/hash_problem.h"
#include "password/password_rules.h"

namespace accessgate {
namespace {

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
            throw HostError("cannot check the password: out of memory (" + check_memory_text() +
                            ")");
        }
        throw HostError(std::string("cannot check the password: ") + std::strerror(error));
    }
    return verdict == Verdict::match;
}

PasswordVerifier::Verdict PasswordVerifier::hash_matches(const Text& entry) const {
    const SecretBytes phrase = utf8_phrase(entry.bytes());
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

}  // namespace accessgate
