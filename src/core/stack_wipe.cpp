#include "core/stack_wipe.h"

#include <string.h>

namespace accessgate {

// Not inlined, so that its area lies below the caller's frame, where the calls the
// caller made had theirs. explicit_bzero is never dropped as a dead store.
[[gnu::noinline]] void wipe_stack_below() noexcept {
    unsigned char area[kStackWipeBytes];
    explicit_bzero(area, sizeof area);
}

}  // namespace accessgate
