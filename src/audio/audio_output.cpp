// The SDL2 realisation of AudioOutput. The device pulls samples from a callback;
// each callback renders the timeline from where the last one stopped, and that
// point is kept a fixed latency behind machine time. The audio therefore follows
// the stamps of the changes, never the moment the timer thread happened to run.
#include "audio/audio_output.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>

#include "audio/square_synth.h"

namespace accessgate {

namespace {

// Frames per device buffer: about 5.3 ms at 48 kHz.
constexpr Uint16 kBufferFrames = 256;
// Beyond one buffer, what the rendering stays behind machine time to cover a late
// timer tick or a late callback: 3 ms.
constexpr std::int64_t kLatencyMarginSamples = 144;
// While a tone sounds the timeline is not moved unless it is this far off the
// machine clock (a stopped process, a stalled device): 20 ms.
constexpr std::int64_t kMaxDriftSamples = 960;
// How long close waits for the rendering to reach the last change.
constexpr auto kPlayOutLimit = std::chrono::milliseconds(100);

class SdlAudioOutput final : public AudioOutput {
  public:
    SdlAudioOutput(const HostClock& clock, int volume) : clock_(clock), synth_(volume) {}
    ~SdlAudioOutput() override { close(); }

    // False when no device can be opened.
    bool open_device() {
        SDL_AudioSpec want{};
        want.freq = SquareSynth::kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kBufferFrames;
        want.callback = &SdlAudioOutput::fill_callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device takes.
        device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ == 0) {
            return false;
        }
        latency_samples_ = have.samples + kLatencyMarginSamples;
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }

    void speaker(const SpeakerChange& change) override {
        const std::lock_guard lock(mutex_);
        synth_.push(change);
        last_change_at_ = change.at;
    }

    void close() override {
        if (device_ == 0) {
            return;
        }
        const Periods end = clock_.now();
        const auto give_up = std::chrono::steady_clock::now() + kPlayOutLimit;
        while (std::chrono::steady_clock::now() < give_up) {
            {
                const std::lock_guard lock(mutex_);
                const double end_sample =
                    SquareSynth::sample_position(std::max(end, last_change_at_)) +
                    SquareSynth::kStepDelaySamples + 2 * BandLimitedStep::kHalfWidth;
                if (static_cast<double>(synth_.next_sample()) > end_sample) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        SDL_CloseAudioDevice(device_);  // waits for a running callback to finish
        device_ = 0;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    static void fill_callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlAudioOutput*>(self)->fill(std::span(reinterpret_cast<std::int16_t*>(stream),
                                                           static_cast<std::size_t>(bytes) / 2));
    }

    void fill(std::span<std::int16_t> out) {
        const std::lock_guard lock(mutex_);
        const auto now_sample =
            static_cast<std::int64_t>(std::floor(SquareSynth::sample_position(clock_.now())));
        const std::int64_t target = now_sample - latency_samples_;
        const std::int64_t drift = target - synth_.next_sample();
        // In silence the timeline follows the machine clock exactly; during a tone it
        // runs on the device's clock unless that has gone far off.
        if (drift != 0 && (synth_.settled() || std::abs(drift) > kMaxDriftSamples)) {
            synth_.jump_to(target);
        }
        synth_.render(out);
    }

    const HostClock& clock_;
    std::mutex mutex_;
    SquareSynth synth_;
    Periods last_change_at_ = 0;
    SDL_AudioDeviceID device_ = 0;
    std::int64_t latency_samples_ = kBufferFrames + kLatencyMarginSamples;
};

}  // namespace

std::unique_ptr<AudioOutput> AudioOutput::open(const HostClock& clock, int volume) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        return nullptr;
    }
    auto output = std::make_unique<SdlAudioOutput>(clock, volume);
    if (!output->open_device()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return output;
}

}  // namespace accessgate
