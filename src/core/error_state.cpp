/*
 * Raises the waiting fault, clearing it first so it is raised once.
 */
#include "core/error_state.h"

#include "core/runtime_error.h"

namespace accessgate {

void ErrorState::check_real_error() {
    if (pending_real_error_ != 0) {
        raise_error(take_pending());
    }
}

}  // namespace accessgate
