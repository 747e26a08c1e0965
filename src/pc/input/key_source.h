#pragma once
// The key source: the host's keyboard with its type-ahead. Keys are taken once
// each, in typing order, by next_key (which waits) or poll_key (which does not).
#include <optional>

#include "core/key_press.h"
#include "core/text.h"

namespace accessgate {

class Host;
class Waiter;

class KeySource {
  public:
    KeySource(Host& host, Waiter& waiter) : host_(host), waiter_(waiter) {}

    // Waits until a key is available and takes it. The wait sleeps in the host.
    KeyPress next_key();
    // Takes the next key if one is waiting: one typed before the machine time of the
    // statement, which may lie behind the host's clock (Waiter::machine_now).
    std::optional<KeyPress> take();

  private:
    Host& host_;
    Waiter& waiter_;
};

// One look at the keyboard that never waits: the empty text when no key waits, the
// key's character for a plain key, the character 0 and the key code for an extended one.
Text poll_key(KeySource& keys);

}  // namespace accessgate
