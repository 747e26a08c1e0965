#include "audio/live_timeline.h"

#include <algorithm>
#include <cmath>

namespace accessgate {

void LiveTimeline::fill(std::span<std::int16_t> out, Periods now) {
    if (synth_.quiet()) {
        auto target = static_cast<std::int64_t>(std::floor(SquareSynth::sample_position(now))) -
                      latency_samples_;
        // Never past a change still to come: a late tone starts at its own stamp.
        if (const auto first = synth_.first_pending_position()) {
            target = std::min(target, static_cast<std::int64_t>(std::floor(*first)));
        }
        if (target != synth_.next_sample()) {
            synth_.jump_to(target);
        }
    }
    synth_.render(out);
    if (synth_.settled()) {
        silent_samples_ += static_cast<std::int64_t>(out.size());
    } else {
        silent_samples_ = 0;
    }
}

}  // namespace accessgate
