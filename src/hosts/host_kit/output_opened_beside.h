#pragma once
// A speaker output whose opening runs on a thread of its own, so that nothing shown
// waits for it: an audio device takes 5-30 ms to open through a sound server, and over
// 100 ms where the sound library probes for a card that is not there, while the first
// tone is seconds away. Until the opening has ended the speaker's changes are kept; then
// they go, in order, to what opened, or to the fallback when nothing did (the terminal's
// bell for "auto"), or nowhere.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "host_kit/speaker_output.h"

namespace accessgate {

class OutputOpenedBeside : public SpeakerOutput {
  public:
    using Opener = std::function<std::unique_ptr<SpeakerOutput>()>;
    // Changes kept while the opening runs: far more than the start-up's silence and a
    // few seconds of tones; beyond it the oldest go.
    static constexpr std::size_t kKeptChanges = 256;

    // Starts `open` on its thread at once; `fallback` may be null.
    OutputOpenedBeside(Opener open, std::unique_ptr<SpeakerOutput> fallback);
    ~OutputOpenedBeside() override;  // close()
    OutputOpenedBeside(const OutputOpenedBeside&) = delete;
    OutputOpenedBeside& operator=(const OutputOpenedBeside&) = delete;

    void speaker(const SpeakerChange& change) override;
    // Waits for the opening to end, then closes what took the changes. Idempotent.
    void close() override;

    // Waits for the opening to end; true when it opened an output.
    bool wait_opened();

  private:
    void open_beside(const Opener& open);

    std::unique_ptr<SpeakerOutput> fallback_;
    std::mutex mutex_;
    std::condition_variable ended_;
    bool opening_ = true;
    std::unique_ptr<SpeakerOutput> opened_;
    SpeakerOutput* target_ = nullptr;  // once the opening ended: opened_, fallback_ or null
    std::vector<SpeakerChange> kept_;
    bool closed_ = false;
    std::thread thread_;  // last: starts after everything above is ready
};

}  // namespace accessgate
