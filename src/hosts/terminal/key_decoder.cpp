#include "terminal/key_decoder.h"

#include <string.h>

#include <algorithm>

#include "text_screen/cp437.h"

namespace accessgate {

namespace {

constexpr std::uint8_t kEsc = 0x1B;
// Longer than any key's sequence: something else is arriving; give it up as one key.
constexpr std::size_t kLongestSequence = 32;

constexpr KeyPress kEscapeKey{27, scan_code::kEscape};
constexpr KeyPress kUnknownKey{0, scan_code::kUnknownExtended};

bool is_final_byte(std::uint8_t b) {
    return b >= 0x40 && b <= 0x7E;
}
bool is_parameter_byte(std::uint8_t b) {
    return b >= 0x20 && b <= 0x3F;
}

// Alt with a character: the PC's extended key of that character's key.
KeyPress alt_key(std::uint8_t c) {
    const bool letter_or_digit =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return {0, letter_or_digit ? scan_code_of_character(c) : scan_code::kUnknownExtended};
}

}  // namespace

KeyDecoder::KeyDecoder(const std::vector<KeySequence>& terminal_keys) {
    for (const KeySequence& s : builtin_key_sequences()) {
        sequences_[s.bytes] = s.key;
    }
    for (const KeySequence& s : terminal_keys) {
        sequences_[s.bytes] = s.key;
    }
}

KeyDecoder::~KeyDecoder() {
    while (take()) {
    }
    clear_partial();
}

std::optional<KeyPress> KeyDecoder::take() {
    if (ready_.empty()) {
        return std::nullopt;
    }
    const KeyPress key = ready_.front();
    // The queue's storage outlives the key: no trace of it stays there.
    explicit_bzero(&ready_.front(), sizeof ready_.front());
    ready_.pop_front();
    return key;
}

void KeyDecoder::clear_partial() {
    explicit_bzero(partial_.data(), partial_.size());
    partial_.clear();
}

std::optional<int> KeyDecoder::pending_ms() const {
    if (partial_.empty()) {
        return std::nullopt;
    }
    return std::max(0, kEscapeTimeoutMs - waited_ms_);
}

void KeyDecoder::feed(std::uint8_t byte) {
    waited_ms_ = 0;
    if (partial_.empty()) {
        plain(byte);
    } else if (static_cast<std::uint8_t>(partial_[0]) == kEsc) {
        continue_escape(byte);
    } else {
        continue_utf8(byte);
    }
}

void KeyDecoder::plain(std::uint8_t byte) {
    if (byte == kEsc || byte >= 0x80) {
        partial_.push_back(static_cast<char>(byte));
        if (byte >= 0x80 && !utf8_incomplete(partial_)) {
            clear_partial();  // not the start of any character
        }
    } else if (byte < 0x20 || byte == 0x7F) {
        emit(control_key(byte));
    } else {
        emit({byte, scan_code_of_character(byte)});
    }
}

void KeyDecoder::continue_utf8(std::uint8_t byte) {
    partial_.push_back(static_cast<char>(byte));
    if (const auto decoded = decode_utf8(partial_)) {
        clear_partial();
        // Glyphs of codes 1-31 (the smiley, the arrows) count as those codes.
        if (const auto code = unicode_to_cp437(decoded->value)) {
            emit({*code, 0});
        }
        return;
    }
    if (!utf8_incomplete(partial_)) {
        // Broken character: drop it, but the byte that broke it may start something.
        clear_partial();
        plain(byte);
    }
}

void KeyDecoder::continue_escape(std::uint8_t byte) {
    if (partial_.size() == 1) {
        if (byte == '[' || byte == 'O') {
            partial_.push_back(static_cast<char>(byte));
            return;
        }
        clear_partial();
        if (byte == kEsc) {
            // Escape pressed twice: the first is a key, the second may start a sequence.
            emit(kEscapeKey);
            partial_.push_back(static_cast<char>(byte));
        } else if (byte < 0x20 || byte >= 0x7F) {
            emit(kEscapeKey);
            plain(byte);
        } else {
            emit(alt_key(byte));
        }
        return;
    }
    partial_.push_back(static_cast<char>(byte));
    const bool csi = partial_[1] == '[';
    const std::size_t n = partial_.size();
    if (csi && n == 3 && byte == '[') {
        return;  // the linux console's F1-F5: ESC [ [ letter
    }
    if (csi && n == 4 && partial_[2] == '[') {
        finish_sequence();
        return;
    }
    if (is_final_byte(byte)) {
        finish_sequence();
    } else if (is_parameter_byte(byte) && n < kLongestSequence) {
        return;
    } else if (is_parameter_byte(byte)) {
        finish_sequence();
    } else {
        // A control byte inside a sequence: the sequence so far is one key, and the
        // byte counts by itself.
        partial_.pop_back();
        finish_sequence();
        plain(byte);
    }
}

void KeyDecoder::finish_sequence() {
    const auto known = sequences_.find(partial_);
    emit(known != sequences_.end() ? known->second : kUnknownKey);
    clear_partial();
}

void KeyDecoder::timeout(int elapsed_ms) {
    if (partial_.empty()) {
        return;
    }
    waited_ms_ += elapsed_ms;
    if (waited_ms_ >= kEscapeTimeoutMs) {
        flush_partial();
    }
}

void KeyDecoder::flush_partial() {
    if (static_cast<std::uint8_t>(partial_[0]) == kEsc) {
        if (partial_.size() == 1) {
            emit(kEscapeKey);
        } else if (partial_.size() == 2) {
            emit(alt_key(static_cast<std::uint8_t>(partial_[1])));  // Alt-[ or Alt-O
        } else {
            emit(kUnknownKey);
        }
    }
    // An unfinished UTF-8 character is dropped.
    clear_partial();
    waited_ms_ = 0;
}

}  // namespace accessgate
