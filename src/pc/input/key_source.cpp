#include "input/key_source.h"

#include <string>

#include "core/host.h"
#include "text_screen/waiter.h"

namespace accessgate {

KeyPress KeySource::next_key() {
    std::optional<KeyPress> key;
    waiter_.wait_until([&] { return (key = host_.take_key(waiter_.machine_now())).has_value(); },
                       kNever, WakeOn{.key = true});
    return *key;
}

std::optional<KeyPress> KeySource::take() {
    return host_.take_key(waiter_.machine_now());
}

Text poll_key(KeySource& keys) {
    const std::optional<KeyPress> key = keys.take();
    if (!key) {
        return Text();
    }
    if (!key->is_extended()) {
        return Text(std::string(1, static_cast<char>(key->character)));
    }
    return Text(std::string{'\0', static_cast<char>(key->scan)});
}

}  // namespace accessgate
