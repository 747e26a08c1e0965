// Cost of the clock side's fast tick and of rendering the speaker timeline.
#include <benchmark/benchmark.h>

#include <vector>

#include "audio/square_synth.h"
#include "core/host.h"
#include "speaker/sound.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace accessgate {
namespace {

// A host whose time moves to each deadline and which drops speaker changes.
class NullHost : public Host {
  public:
    Periods now() const override { return now_; }
    void sleep(Periods deadline, WakeOn) override { now_ = std::max(now_, deadline); }
    std::optional<KeyPress> take_key(Periods) override { return std::nullopt; }
    WallTime wall_clock() const override { return {}; }
    void start_fast_timer(Periods, ClockSide&) override {}
    void stop_fast_timer() override {}
    void speaker(const SpeakerChange&) override {}
    void present(const TextScreen&) override {}
    void close_display(const TextScreen&) override {}
    Periods now_ = 0;
};

void BM_FastTickPlaying(benchmark::State& state) {
    NullHost host;
    TextScreen screen;
    Waiter waiter(host, screen);
    Sound sound(host, waiter);
    // A full queue of short tones, so the ticks include queue reads and pitch changes:
    // 32 entries of 3 + 1 fast ticks, 128 ticks per round.
    constexpr int kEntries = ToneQueue::kCapacity;
    constexpr int kTicksPerRound = kEntries * 4;
    Periods at = 0;
    for (auto _ : state) {
        state.PauseTiming();
        while (sound.queued_count() < kEntries) {
            sound.queue_tone(1000, 3, 1);
        }
        if (at == 0) {
            at = host.now() + kFastTickPeriods;
        }
        state.ResumeTiming();
        for (int i = 0; i < kTicksPerRound; ++i) {
            sound.fast_tick(at);
            at += kFastTickPeriods;
        }
    }
    state.SetItemsProcessed(state.iterations() * kTicksPerRound);
}
BENCHMARK(BM_FastTickPlaying);

void BM_RenderBeepBuffer(benchmark::State& state) {
    SquareSynth synth(30);
    synth.push(SpeakerChange{0, true, 1492, 144});
    std::vector<std::int16_t> out(256);
    for (auto _ : state) {
        synth.render(out);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 256);
}
BENCHMARK(BM_RenderBeepBuffer);

}  // namespace
}  // namespace accessgate

BENCHMARK_MAIN();
