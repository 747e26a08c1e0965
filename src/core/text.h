#pragma once
// The system's text type: a byte string of 0 to 32750 bytes in code page 437.
#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace accessgate {

class Text {
  public:
    static constexpr std::size_t kMaxLength = 32750;

    Text() = default;
    // Raises run-time error 15 when `bytes` is longer than kMaxLength, 7 when no
    // storage is left.
    explicit Text(std::string_view bytes);
    Text(const char* bytes) : Text(std::string_view(bytes)) {}

    // Any text may be a typed password, so none leaves its bytes behind: storage given
    // up or moved from is wiped first.
    Text(const Text& other) = default;
    Text(Text&& other) noexcept;
    Text& operator=(const Text& other);
    Text& operator=(Text&& other) noexcept;
    ~Text() { wipe(); }

    std::size_t length() const { return bytes_.size(); }
    bool empty() const { return bytes_.empty(); }
    std::uint8_t operator[](std::size_t i) const { return static_cast<std::uint8_t>(bytes_[i]); }
    std::string_view bytes() const { return bytes_; }

    // Overwrites the whole storage, then leaves the text empty.
    void wipe() noexcept;

    friend bool operator==(const Text& a, const Text& b) { return a.bytes_ == b.bytes_; }

  private:
    std::string bytes_;
};

// The order of `a` against `b`: bytes compared unsigned over the shorter length, then
// the lengths. Equal only for the same length and the same bytes.
std::strong_ordering compare_text(const Text& a, const Text& b);

// `a` followed by `b`; run-time error 15 when longer than 32750 bytes.
Text join_text(const Text& a, const Text& b);

}  // namespace accessgate
