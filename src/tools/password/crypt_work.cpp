#include "password/crypt_work.h"

#include <crypt.h>

#include <cstdint>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "password/hash_limits.h"
#include "text_screen/cp437.h"

namespace accessgate {
namespace {

// Longest line the line editor delivers, and the longest UTF-8 form of one code page 437
// character.
constexpr std::size_t kMaxPasswordBytes = 255;
constexpr std::size_t kMaxUtf8PerCharacter = 3;

}  // namespace

SecretBytes utf8_phrase(std::string_view cp437) {
    if (cp437.size() > kMaxPasswordBytes) {
        throw std::invalid_argument("a password is at most " + std::to_string(kMaxPasswordBytes) +
                                    " characters long");
    }
    SecretBytes phrase(kMaxPasswordBytes * kMaxUtf8PerCharacter);
    for (const char byte : cp437) {
        phrase.append(cp437_glyph_utf8(static_cast<std::uint8_t>(byte)));
    }
    return phrase;
}

// crypt_data is all characters, so the secret room (zeroed, aligned for any type) holds one.
CryptWork::CryptWork() : area_(sizeof(crypt_data)) {
    ::new (area_.data()) crypt_data{};
}

const char* CryptWork::hash(const char* phrase, const char* setting) {
    auto* data = reinterpret_cast<crypt_data*>(area_.data());
    const char* out = crypt_rn(phrase, setting, data, sizeof(crypt_data));
    // A failed hash starts with '*'; crypt_rn returns null then, but be strict.
    return out != nullptr && out[0] != '*' ? out : nullptr;
}

bool memory_short() {
    const std::unique_ptr<char[]> room(new (std::nothrow) char[kCheckMemoryBytes]);
    return room == nullptr;
}

}  // namespace accessgate
