#include "password/secret_bytes.h"

#include <string.h>

#include <stdexcept>
#include <utility>

namespace accessgate {

SecretBytes::SecretBytes(std::size_t capacity)
    : room_(std::make_unique<char[]>(capacity + 1)), capacity_(capacity) {}

SecretBytes SecretBytes::taking(std::string& source) {
    SecretBytes taken(source.size());
    taken.append(source);
    // Within its capacity the string does not move, so this reaches every byte it holds.
    source.resize(source.capacity());
    explicit_bzero(source.data(), source.size());
    source.clear();
    return taken;
}

SecretBytes::SecretBytes(SecretBytes&& other) noexcept
    : room_(std::move(other.room_)),
      capacity_(std::exchange(other.capacity_, 0)),
      size_(std::exchange(other.size_, 0)) {}

SecretBytes::~SecretBytes() {
    wipe();
}

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
    wipe();
    room_ = std::move(other.room_);
    capacity_ = std::exchange(other.capacity_, 0);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

void SecretBytes::append(std::string_view bytes) {
    if (bytes.size() > free_size()) {
        throw std::length_error("a secret longer than its room");
    }
    bytes.copy(free_space(), bytes.size());
    grow(bytes.size());
}

void SecretBytes::grow(std::size_t n) {
    if (n > free_size()) {
        throw std::length_error("a secret longer than its room");
    }
    size_ += n;
    room_[size_] = '\0';
}

void SecretBytes::wipe() noexcept {
    if (room_) {
        explicit_bzero(room_.get(), capacity_ + 1);
    }
}

}  // namespace accessgate
