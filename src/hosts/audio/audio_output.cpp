// The SDL2 realisation of AudioOutput. The device pulls samples from a callback, which
// hands out the live timeline (audio/live_timeline.h) at the machine time of the call.
//
// Silence costs nothing: once everything has rung out for a while, a thread of our own
// closes the device, and SDL's audio thread with it (a paused SDL2 device still runs
// that thread, writing silence). The next speaker change has the device opened again;
// the timeline then starts that tone at its stamp, a little later than usual. The
// device thread itself sleeps until it is needed.
#include "audio/audio_output.h"

#include <SDL.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <span>
#include <thread>

#include "audio/live_timeline.h"
#include "audio/square_synth.h"

namespace accessgate {

namespace {

// Frames per device buffer: about 5.3 ms at 48 kHz.
constexpr Uint16 kBufferFrames = 256;
// Beyond one buffer, what the rendering stays behind machine time to cover a late
// timer tick and a sound server's uneven requests: 5 ms.
constexpr std::int64_t kLatencyMarginSamples = 240;
// Silence after which the device is closed: 2 s, so that tones a second or so apart (the
// lockout's countdown, the beeps of entries typed one after another) and the end of the
// program find it still open.
constexpr std::int64_t kCloseAfterSilentSamples = SquareSynth::kSampleRate * 2;
// How long close waits for the rendering to play out the last change.
constexpr auto kPlayOutLimit = std::chrono::milliseconds(200);
constexpr auto kPlayOutPoll = std::chrono::milliseconds(5);

class SdlAudioOutput final : public AudioOutput {
  public:
    SdlAudioOutput(const HostClock& clock, int volume)
        : clock_(clock), timeline_(volume, kBufferFrames + kLatencyMarginSamples) {}
    ~SdlAudioOutput() override { close(); }

    // Opens the device once to learn whether there is one; false when not. The device
    // stays open until the first silence closes it.
    bool start() {
        device_ = open_device();
        if (device_ == 0) {
            return false;
        }
        want_open_ = true;
        thread_ = std::thread([this] { run_device(); });
        return true;
    }

    void speaker(const SpeakerChange& change) override {
        const std::lock_guard lock(mutex_);
        timeline_.push(change);
        if (!want_open_) {
            want_open_ = true;
            changed_.notify_one();
        }
    }

    void close() override {
        if (!thread_.joinable()) {
            return;
        }
        const auto give_up = std::chrono::steady_clock::now() + kPlayOutLimit;
        std::unique_lock lock(mutex_);
        while (want_open_ && !timeline_.played_out() &&
               std::chrono::steady_clock::now() < give_up) {
            lock.unlock();
            std::this_thread::sleep_for(kPlayOutPoll);
            lock.lock();
        }
        quit_ = true;
        lock.unlock();
        changed_.notify_one();
        thread_.join();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    SDL_AudioDeviceID open_device() {
        SDL_AudioSpec want{};
        want.freq = SquareSynth::kSampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = kBufferFrames;
        want.callback = &SdlAudioOutput::fill_callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device takes.
        const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device != 0) {
            SDL_PauseAudioDevice(device, 0);
        }
        return device;
    }

    // The device thread: opens and closes the device as asked, and closes it at the end.
    // SDL's calls wait for the audio thread, which takes mutex_ in the callback, so they
    // run without it.
    void run_device() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [this] { return quit_ || want_open_ != (device_ != 0); });
            if (quit_) {
                break;
            }
            if (want_open_) {
                lock.unlock();
                const SDL_AudioDeviceID device = open_device();
                lock.lock();
                device_ = device;
                if (device_ == 0) {
                    // Gone for now: what is queued is dropped unheard, so that a sound
                    // server that comes back plays none of it late; the next change
                    // tries again.
                    timeline_.drop_pending();
                    want_open_ = false;
                }
            } else {
                close_device(lock);
            }
        }
        close_device(lock);
    }

    void close_device(std::unique_lock<std::mutex>& lock) {
        const SDL_AudioDeviceID device = device_;
        if (device == 0) {
            return;
        }
        lock.unlock();
        SDL_CloseAudioDevice(device);  // waits for a running callback to finish
        lock.lock();
        device_ = 0;
    }

    static void fill_callback(void* self, Uint8* stream, int bytes) {
        static_cast<SdlAudioOutput*>(self)->fill(std::span(reinterpret_cast<std::int16_t*>(stream),
                                                           static_cast<std::size_t>(bytes) / 2));
    }

    void fill(std::span<std::int16_t> out) {
        const std::lock_guard lock(mutex_);
        timeline_.fill(out, clock_.now());
        if (want_open_ && timeline_.silent_samples() >= kCloseAfterSilentSamples) {
            want_open_ = false;
            changed_.notify_one();
        }
    }

    const HostClock& clock_;
    std::mutex mutex_;
    std::condition_variable changed_;
    LiveTimeline timeline_;
    SDL_AudioDeviceID device_ = 0;  // 0 while closed
    bool want_open_ = false;
    bool quit_ = false;
    std::thread thread_;
};

bool start_sdl_audio_with(const char* backend) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, backend);
    const bool started = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    return started;
}

// SDL's audio, unless the user's SDL_AUDIODRIVER names the backend:
// - PipeWire's own backend where a PipeWire server has an output device. It renders each
//   of the server's cycles just in time, so a tone reaches the server about 18 ms after
//   its machine time. Through pipewire-pulse a running stream keeps at least three of
//   the server's 256-frame requests queued, and a tone comes 33-36 ms after its time.
//   A PipeWire that runs beside a PulseAudio server (for screen sharing, say) has no
//   output device of its own, and is passed over.
// - Else the pulseaudio backend where that reaches a server.
// - Else SDL's own order of backends.
bool start_sdl_audio() {
    const char* const chosen = std::getenv("SDL_AUDIODRIVER");
    if (chosen == nullptr || *chosen == '\0') {
        if (start_sdl_audio_with("pipewire")) {
            if (SDL_GetNumAudioDevices(0) > 0) {
                return true;
            }
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
        if (start_sdl_audio_with("pulseaudio")) {
            return true;
        }
    }
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

std::unique_ptr<AudioOutput> open_here(const HostClock& clock, int volume) {
    if (!start_sdl_audio()) {
        return nullptr;
    }
    auto output = std::make_unique<SdlAudioOutput>(clock, volume);
    if (!output->start()) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    return output;
}

struct Opening {
    const HostClock& clock;
    int volume;
    std::unique_ptr<AudioOutput> output;
};

int open_on_sdl_thread(void* data) {
    auto& opening = *static_cast<Opening*>(data);
    opening.output = open_here(opening.clock, opening.volume);
    return 0;
}

}  // namespace

// SDL keeps a thread's error text in storage that it frees only when one of its own
// threads ends, and the host opens the device on a thread of its own (beside the first
// frame), so the opening runs on a thread of SDL's, waited for at once.
std::unique_ptr<AudioOutput> AudioOutput::open(const HostClock& clock, int volume) {
    Opening opening{clock, volume, nullptr};
    SDL_Thread* thread = SDL_CreateThread(open_on_sdl_thread, "audio-open", &opening);
    if (thread == nullptr) {
        return open_here(clock, volume);
    }
    SDL_WaitThread(thread, nullptr);
    return std::move(opening.output);
}

}  // namespace accessgate
