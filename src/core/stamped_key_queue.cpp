/*
 * Keeps keys in arrival order, stamping them at the back and releasing them from the front. Stamps
 * never decrease, so a front key that is not yet due holds back all those behind it.
 */
#include "core/stamped_key_queue.h"

#include <string.h>

#include <algorithm>

namespace accessgate {

namespace {

// explicit_bzero, unlike memset, is never left out for a record about to be freed.
void wipe(void* record, std::size_t size) {
    explicit_bzero(record, size);
}

}  // namespace

StampedKeyQueue::~StampedKeyQueue() {
    for (StampedKey& record : keys_) {
        wipe(&record, sizeof record);
    }
}

bool StampedKeyQueue::push(KeyPress key, Periods arrived) {
    if (full()) {
        return false;
    }
    // With a spacing of 100, keys arriving at 1000 and 1010 count as 1000 and 1100.
    const Periods counted = std::max(arrived, next_free_);
    keys_.push_back({key, counted});
    next_free_ = counted + spacing_;
    return true;
}

std::optional<Periods> StampedKeyQueue::next_arrival() const {
    if (keys_.empty()) {
        return std::nullopt;
    }
    return keys_.front().arrived;
}

std::optional<KeyPress> StampedKeyQueue::take(Periods at) {
    if (keys_.empty() || keys_.front().arrived > at) {
        return std::nullopt;
    }
    StampedKey& record = keys_.front();
    const KeyPress key = record.key;
    // Wiped before the pop, which frees the record without clearing it.
    wipe(&record, sizeof record);
    keys_.pop_front();
    return key;
}

}  // namespace accessgate
