/*
 * Turns an error code into a thrown exception whose message carries it, such as "run-time error
 * 5".
 */
#include "core/runtime_error.h"

#include <string>

namespace accessgate {

RuntimeError::RuntimeError(int code)
    : std::runtime_error("run-time error " + std::to_string(code)), code_(code) {}

void raise_error(int code) {
    throw RuntimeError(code);
}

}  // namespace accessgate
