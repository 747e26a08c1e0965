// Time of one password check (PasswordVerifier::matches): a yescrypt hash of the
// entry with the stored hash as its setting. The gate's stored hash uses the
// library's default cost (what accessgate-setup and mkpasswd write, "$y$j9T$");
// the cheapest cost is what the simulator and the tests use; the highest accepted cost of
// each method is the most a check can take.
#include <benchmark/benchmark.h>

#include <crypt.h>

#include <array>
#include <memory>
#include <string>

#include "core/text.h"
#include "password/hash_limits.h"
#include "password/hash_password.h"
#include "password/hash_problem.h"
#include "password/password_verifier.h"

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

// The highest cost the gate accepts for each method: one check must stay near 0.25 s
// and 64 MiB. The settings come from libxcrypt's salt generator (rounds for sha512crypt).
std::string setting_at(const char* prefix, unsigned long cost) {
    std::array<char, CRYPT_GENSALT_OUTPUT_SIZE> setting{};
    if (crypt_gensalt_rn(prefix, cost, nullptr, 0, setting.data(), setting.size()) == nullptr) {
        return {};
    }
    const auto work = std::make_unique<crypt_data>();
    const char* hash = crypt_rn("letmein", setting.data(), work.get(), sizeof(crypt_data));
    return hash == nullptr ? std::string() : std::string(hash);
}

void highest_cost(benchmark::State& state, const char* prefix, unsigned long cost) {
    const std::string hash = setting_at(prefix, cost);
    if (hash.empty() || !password_hash_problem(hash).empty()) {
        state.SkipWithError("the gate refuses this hash");
        return;
    }
    check(state, hash, "wrong01", false);
}
BENCHMARK_CAPTURE(highest_cost, yescrypt_7, "$y$", 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highest_cost, gost_yescrypt_7, "$gy$", 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highest_cost, scrypt_7, "$7$", 7)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highest_cost, bcrypt_12, "$2b$", 12)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(highest_cost, sha512crypt_500000, "$6$", 500'000)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_PasswordCheckDemoHashRight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheckDemoHashWrong)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheckDefaultCost)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PasswordCheckCheapestCost)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace accessgate

BENCHMARK_MAIN();
