#pragma once
// The tone queue: a ring of 32 entries that the statement side fills and the
// clock side empties. Its storage is obtained the first time a tone is queued and
// kept until the program ends; obtaining it can fail, which the caller reports as
// run-time error 7.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

namespace accessgate {

struct ToneEntry {
    std::uint16_t divisor = 0;
    std::uint16_t sound_low = 0;   // sound length in fast ticks, low word
    std::uint16_t sound_high = 0;  // high word: + 65,536 fast ticks each
    std::uint16_t rest = 0;        // silence after the sound part, fast ticks
    friend bool operator==(const ToneEntry&, const ToneEntry&) = default;
};

// A ring of 32 tone entries.
class ToneQueue {
  public:
    static constexpr int kCapacity = 32;
    using Storage = std::array<ToneEntry, kCapacity>;
    // Gives the storage, or nullptr when none can be had.
    using StorageSource = std::function<std::unique_ptr<Storage>()>;

    // The storage comes from the free store; nullptr on exhaustion.
    static std::unique_ptr<Storage> storage_from_free_store();

    explicit ToneQueue(StorageSource source = storage_from_free_store)
        : source_(std::move(source)) {}

    // Obtains the storage once; false when it cannot be had (then nothing changed).
    bool obtain_storage();

    int count() const { return count_; }
    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }

    // Count 0, read and write positions 0.
    void clear() { count_ = read_position_ = write_position_ = 0; }
    // Appends at the write position; the queue must have storage and room.
    void push(const ToneEntry& entry);
    // Takes the entry at the read position; the queue must not be empty.
    ToneEntry pop();

  private:
    StorageSource source_;
    std::unique_ptr<Storage> storage_;
    int count_ = 0;
    int read_position_ = 0;
    int write_position_ = 0;
};

}  // namespace accessgate
