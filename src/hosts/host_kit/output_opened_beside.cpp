#include "host_kit/output_opened_beside.h"

#include <utility>

namespace accessgate {

OutputOpenedBeside::OutputOpenedBeside(Opener open, std::unique_ptr<SpeakerOutput> fallback)
    : fallback_(std::move(fallback)),
      thread_([this, open = std::move(open)] { open_beside(open); }) {}

OutputOpenedBeside::~OutputOpenedBeside() {
    close();
}

void OutputOpenedBeside::open_beside(const Opener& open) {
    std::unique_ptr<SpeakerOutput> opened = open();
    const std::lock_guard lock(mutex_);
    opened_ = std::move(opened);
    target_ = opened_ ? opened_.get() : fallback_.get();
    // Under the lock, so that a change that comes meanwhile follows the kept ones.
    if (target_ != nullptr) {
        for (const SpeakerChange& change : kept_) {
            target_->speaker(change);
        }
    }
    kept_.clear();
    kept_.shrink_to_fit();
    opening_ = false;
    ended_.notify_all();
}

void OutputOpenedBeside::speaker(const SpeakerChange& change) {
    const std::lock_guard lock(mutex_);
    if (opening_) {
        if (kept_.size() == kKeptChanges) {
            kept_.erase(kept_.begin());
        }
        kept_.push_back(change);
    } else if (target_ != nullptr) {
        target_->speaker(change);
    }
}

bool OutputOpenedBeside::wait_opened() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return !opening_; });
    return opened_ != nullptr;
}

void OutputOpenedBeside::close() {
    if (thread_.joinable()) {
        thread_.join();
    }
    if (std::exchange(closed_, true)) {
        return;
    }
    if (target_ != nullptr) {
        target_->close();
    }
}

}  // namespace accessgate
