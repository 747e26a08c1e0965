#pragma once
// Bytes that hold a secret (a password, its UTF-8 form, the hash function's work area).
// The room is taken once on the heap and never moves or grows, so no copy is left behind
// in released memory; it is wiped whole when it goes, with a wipe the optimiser may not
// drop as a dead store.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace accessgate {

class SecretBytes {
  public:
    // `capacity` zero bytes of room, with a byte 0 always kept after the bytes held.
    explicit SecretBytes(std::size_t capacity);
    // The bytes of `source`, which is wiped (its whole capacity) and left empty.
    static SecretBytes taking(std::string& source);
    ~SecretBytes();
    SecretBytes(SecretBytes&& other) noexcept;
    SecretBytes& operator=(SecretBytes&& other) noexcept;
    SecretBytes(const SecretBytes&) = delete;
    SecretBytes& operator=(const SecretBytes&) = delete;

    // Adds `bytes`; throws std::length_error when they do not fit.
    void append(std::string_view bytes);
    // The room after the bytes held, to be filled in place, and the count then filled.
    char* free_space() { return room_.get() + size_; }
    std::size_t free_size() const { return capacity_ - size_; }
    void grow(std::size_t n);

    char* data() { return room_.get(); }
    const char* c_str() const { return room_.get(); }
    std::size_t size() const { return size_; }
    std::string_view view() const { return {room_.get(), size_}; }

  private:
    void wipe() noexcept;

    std::unique_ptr<char[]> room_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

}  // namespace accessgate
