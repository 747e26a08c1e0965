#include "core/text.h"

#include <algorithm>
#include <new>

#include "core/runtime_error.h"

namespace accessgate {

Text::Text(std::string_view bytes) {
    if (bytes.size() > kMaxLength) {
        raise_error(error_code::kTextTooLong);
    }
    try {
        bytes_.assign(bytes);
    } catch (const std::bad_alloc&) {
        raise_error(error_code::kOutOfMemory);
    }
}

Text::Text(Text&& other) noexcept : bytes_(std::move(other.bytes_)) {
    other.wipe();
}

Text& Text::operator=(const Text& other) {
    if (this != &other) {
        wipe();
        bytes_ = other.bytes_;
    }
    return *this;
}

Text& Text::operator=(Text&& other) noexcept {
    if (this != &other) {
        wipe();
        bytes_ = std::move(other.bytes_);
        other.wipe();
    }
    return *this;
}

void Text::wipe() noexcept {
    // Up to the capacity: a moved-from or shortened string keeps old bytes beyond its
    // length. Growing to the capacity never allocates.
    bytes_.resize(bytes_.capacity());
    // A volatile pointer keeps the compiler from dropping the stores as dead.
    volatile char* p = bytes_.data();
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        p[i] = 0;
    }
    bytes_.clear();
}

std::strong_ordering compare_text(const Text& a, const Text& b) {
    const std::size_t common = std::min(a.length(), b.length());
    for (std::size_t i = 0; i < common; ++i) {
        if (a[i] != b[i]) {
            return a[i] <=> b[i];
        }
    }
    return a.length() <=> b.length();
}

Text join_text(const Text& a, const Text& b) {
    if (a.length() + b.length() > Text::kMaxLength) {
        raise_error(error_code::kTextTooLong);
    }
    std::string joined;
    try {
        joined.reserve(a.length() + b.length());
        joined.append(a.bytes()).append(b.bytes());
    } catch (const std::bad_alloc&) {
        raise_error(error_code::kOutOfMemory);
    }
    return Text(joined);
}

}  // namespace accessgate
