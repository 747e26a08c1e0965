#include "host_kit/rendered_audio.h"

#include "os/quiet_stderr.h"

namespace accessgate {

std::unique_ptr<RenderedAudio> RenderedAudio::open(const HostClock& clock, int volume) {
    std::unique_ptr<AudioOutput> device;
    {
        const QuietStandardError quiet;
        device = AudioOutput::open(clock, volume);
    }
    if (!device) {
        return nullptr;
    }
    return std::unique_ptr<RenderedAudio>(new RenderedAudio(std::move(device)));
}

}  // namespace accessgate
