/*
 * Builds, joins, orders and erases byte strings of bounded length; too long a result or a failed
 * allocation is reported through raise_error.
 */
#include "machine/text.h"

#include <algorithm>
#include <new>

#include "machine/runtime_error.h"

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

void Text::wipe() {
    // A volatile pointer keeps the compiler from dropping the stores as dead.
    volatile char* p = bytes_.data();
    // The zeros must be written before clear(), which sets the length to 0 but need not overwrite
    // the bytes.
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
    // One text begins with the other here, so the shorter comes first: "AB" sorts before "ABC",
    // and two empty texts are equal.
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
