/*
 * Splits queueing in two: obtain_storage may fail and comes first, so push and pop can index the
 * ring unchecked.
 */
#include "speaker/tone_queue.h"

#include <new>

namespace accessgate {

std::unique_ptr<ToneQueue::Storage> ToneQueue::storage_from_free_store() {
    return std::unique_ptr<Storage>(new (std::nothrow) Storage{});
}

bool ToneQueue::obtain_storage() {
    if (storage_ == nullptr) {
        storage_ = source_();
    }
    return storage_ != nullptr;
}

void ToneQueue::push(const ToneEntry& entry) {
    (*storage_)[static_cast<std::size_t>(write_position_)] = entry;
    // Slot 31 is followed by slot 0. Equal positions mean either empty or full; count_ tells
    // which.
    write_position_ = (write_position_ + 1) % kCapacity;
    ++count_;
}

ToneEntry ToneQueue::pop() {
    const ToneEntry entry = (*storage_)[static_cast<std::size_t>(read_position_)];
    read_position_ = (read_position_ + 1) % kCapacity;
    --count_;
    return entry;
}

}  // namespace accessgate
