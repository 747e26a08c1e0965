#pragma once
// The keys a host has read and the program has not yet taken, each with the machine
// time by which it had arrived, as Host::take_key(at) hands them out: in order, and
// only those that had arrived by the asking pass's time. A key is a piece of a typed
// password: each record is wiped as it is taken and when the queue goes. The queue can
// be bounded, so that a host stops reading its input while the queue is full and the
// rest of the keys wait in the input's own buffer; and paced, so that keys that come
// faster than a keyboard types are handed out no faster than `spacing` apart, which
// bounds what a flood of input costs the program.
#include <cstddef>
#include <deque>
#include <limits>
#include <optional>

#include "core/key_press.h"
#include "core/machine_time.h"

namespace accessgate {

class StampedKeyQueue {
  public:
    static constexpr std::size_t kUnbounded = std::numeric_limits<std::size_t>::max();

    explicit StampedKeyQueue(std::size_t capacity = kUnbounded, Periods spacing = 0)
        : capacity_(capacity), spacing_(spacing) {}
    ~StampedKeyQueue();
    StampedKeyQueue(const StampedKeyQueue&) = delete;
    StampedKeyQueue& operator=(const StampedKeyQueue&) = delete;

    // Queues `key`, which had arrived by `arrived` (and counts as arrived no sooner than
    // `spacing` after the key before it); false, and nothing queued, when the queue is
    // full. Arrival times must not go back.
    bool push(KeyPress key, Periods arrived);
    // The oldest key if it had arrived by `at`; a later one waits for a later pass.
    std::optional<KeyPress> take(Periods at);

    // When the oldest key counts as arrived; nullopt when the queue is empty.
    std::optional<Periods> next_arrival() const;

    bool empty() const { return keys_.empty(); }
    bool full() const { return keys_.size() >= capacity_; }
    std::size_t size() const { return keys_.size(); }
    std::size_t capacity() const { return capacity_; }

  private:
    struct StampedKey {
        KeyPress key;
        Periods arrived;
    };

    std::size_t capacity_;
    Periods spacing_;
    Periods next_free_ = 0;        // the earliest arrival the next key can count
    std::deque<StampedKey> keys_;  // a deque never moves its records, so none is left behind
};

}  // namespace accessgate
