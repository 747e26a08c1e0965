#pragma once
// The speaker as a square wave on the default SDL2 audio device.
#include <memory>

#include "audio/audio_output.h"
#include "host_kit/speaker_output.h"
#include "os/host_clock.h"

namespace accessgate {

class RenderedAudio : public SpeakerOutput {
  public:
    // Opens the device with standard error quiet, where SDL's probes of the sound
    // servers print their failures; nullptr when there is none. Other threads lose their
    // standard error for that moment too: the program writes there only once its host
    // has closed, after this. `clock` must outlive the output; volume 0..100.
    static std::unique_ptr<RenderedAudio> open(const HostClock& clock, int volume);

    void speaker(const SpeakerChange& change) override { device_->speaker(change); }
    void close() override { device_->close(); }

  private:
    explicit RenderedAudio(std::unique_ptr<AudioOutput> device) : device_(std::move(device)) {}

    std::unique_ptr<AudioOutput> device_;
};

}  // namespace accessgate
