// Time of one password check (PasswordVerifier::matches): a yescrypt hash of the
// entry with the stored hash as its setting. The gate's stored hash uses the
// library's default cost (what accessgate-setup and mkpasswd write, "$y$j9T$");
// the cheapest cost is what the simulator and the tests use.
#include <benchmark/benchmark.h>

#include <string>

#include "machine/text.h"
#include "settings/password_hash.h"

namespace accessgate {
namespace {

// The demo settings' hash of "letmein" (examples/demo-settings.toml).
constexpr const char* kDemoHash =
    "$y$j9T$JUO5q2CWdCDS7fYhKG7VF.$3WlEM7fBmCx2byfGCq6sZqZX4UeAp5uWAWUnVF4/eD.";

void check(benchmark::State& state, const std::string& hash, const char* entry, bool expected) {
    const PasswordVerifier verifier(hash);
    const Text text(entry);
    for (auto _ : state) {
        const bool matched = verifier.matches(text);
        benchmark::DoNotOptimize(matched);
        if (matched != expected) {
            state.SkipWithError("the verifier gave the wrong answer");
            break;
        }
    }
}

void BM_PasswordCheckDemoHashRight(benchmark::State& state) {
    check(state, kDemoHash, "letmein", true);
}
void BM_PasswordCheckDemoHashWrong(benchmark::State& state) {
    check(state, kDemoHash, "wrong01", false);
}
void BM_PasswordCheckDefaultCost(benchmark::State& state) {
    check(state, hash_password("letmein", 0), "wrong01", false);
}
void BM_PasswordCheckCheapestCost(benchmark::State& state) {
    check(state, hash_password("letmein", kCheapestYescryptCost), "wrong01", false);
}

BENCHMARK(BM_PasswordCheckDemoHashRight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheckDemoHashWrong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheckDefaultCost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheckCheapestCost)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace accessgate

BENCHMARK_MAIN();
