#pragma once
// What every fuzz target shares: reading the fuzzer's bytes as a little program of
// operations, and stopping with a message when an invariant fails (libFuzzer then
// saves the input as the reproducer).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace accessgate::fuzz {

class ByteReader {
  public:
    ByteReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return position_ == size_; }
    std::size_t left() const { return size_ - position_; }

    // The next byte, or 0 once the input is used up.
    std::uint8_t byte() { return empty() ? 0 : data_[position_++]; }
    // A little-endian 16-bit value, signed, so that every range check sees negatives too.
    int signed_word() {
        const int low = byte();
        return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (byte() << 8)));
    }
    // Up to `count` bytes.
    std::string_view bytes(std::size_t count) {
        const std::size_t n = count < left() ? count : left();
        const std::string_view out(reinterpret_cast<const char*>(data_ + position_), n);
        position_ += n;
        return out;
    }
    // The bytes up to the next `delimiter` (which is passed over) or the end.
    std::string_view until(std::uint8_t delimiter) {
        std::size_t end = position_;
        while (end < size_ && data_[end] != delimiter) {
            ++end;
        }
        const std::string_view out(reinterpret_cast<const char*>(data_ + position_),
                                   end - position_);
        position_ = end < size_ ? end + 1 : end;
        return out;
    }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// Stops the run when `holds` is false, naming the broken invariant.
inline void check(bool holds, const char* invariant, const std::string& detail = {}) {
    if (holds) {
        return;
    }
    std::fprintf(stderr, "INVARIANT BROKEN: %s%s%s\n", invariant, detail.empty() ? "" : ": ",
                 detail.c_str());
    std::abort();
}

}  // namespace accessgate::fuzz
