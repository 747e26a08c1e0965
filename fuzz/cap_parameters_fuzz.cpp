// Capability strings into the check that they take only the numbers the gate passes,
// and every string it accepts into the real tiparm, as the gate expands it. The numbers
// passed are below 256, and as addresses they lie in the page nothing is ever mapped
// at: an accepted string that had tiparm read a parameter as a string crashes the run.
//
// Input: a byte whose low bit chooses one parameter or two, the two parameters' bytes,
// then the capability string (a zero byte in it is refused by the check).
#include <cstddef>
#include <cstdint>

#include "fuzz_bytes.h"
#include "terminal/cap_parameters.h"
#include "terminal/terminal_caps.h"

// ncurses keeps what it learnt of every string tiparm expanded, for good; millions of
// distinct strings would fill the memory. Its own release of that store, which the
// library exports but declares only in its private headers (with no terminal set up,
// the store is the process's own).
struct term;
extern "C" void _nc_free_tparm(term* terminal);

namespace {
constexpr int kRunsBetweenReleases = 4096;
int runs_since_release = 0;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    accessgate::fuzz::ByteReader in(data, size);
    const int count = 1 + (in.byte() & 1);
    const int p1 = in.byte();
    const int p2 = in.byte();
    const std::string_view cap = in.bytes(in.left());
    if (accessgate::takes_numbers_only(cap, count)) {
        accessgate::expand_cap(cap, p1, count == 2 ? p2 : 0);
    }
    if (++runs_since_release == kRunsBetweenReleases) {
        _nc_free_tparm(nullptr);
        runs_since_release = 0;
    }
    return 0;
}
