#pragma once
// The form of a stored crypt(3) hash, read without hashing: the method's own layout
// of fields, and the exact length and alphabet of the part that holds the computed
// hash. A truncated, cut or hand-damaged hash fails here just as it would fail a real
// hash run, without start-up paying for one.
#include <optional>
#include <string_view>

namespace accessgate {

// Whether `hash` has the complete form of its method. Empty (no answer) for a method
// whose layout is not known here; the caller then proves the hash another way.
std::optional<bool> hash_form_whole(std::string_view hash);

}  // namespace accessgate
