#include "speaker/music_player.h"

#include "core/runtime_error.h"
#include "speaker/sound.h"
#include "text_screen/waiter.h"

namespace accessgate {

namespace {

// Divisors of octave 0 by semitone, C at about 66 Hz; octave n shifts right by n.
constexpr std::array<std::uint16_t, 12> kOctaveZeroDivisors = {
    18078, 17016, 16070, 15225, 14463, 13559, 12761, 12052, 11418, 10847, 10220, 9642};
// Semitones of the letters A to G.
constexpr std::array<int, 7> kLetterSemitones = {9, 11, 0, 2, 4, 5, 7};

// Fast ticks of a whole note are this over the tempo in quarter notes per minute.
constexpr int kWholeNoteTempoTicks = 139'825;
constexpr int kMaxNoteLength = 64;
constexpr int kMaxOctave = 6;
// The silent share of a note: its length shifted right by this (one eighth).
constexpr int kArticulationShift = 3;
// A reference: the type code of a text variable, then four location bytes.
constexpr std::uint8_t kTextVariableType = 3;
constexpr std::size_t kReferenceLength = 5;

bool is_blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}
bool is_digit(std::uint8_t c) {
    return c >= '0' && c <= '9';
}
std::uint8_t to_capital(std::uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<std::uint8_t>(c - 'a' + 'A') : c;
}

}  // namespace

MusicPlayer::MusicPlayer(Sound& sound, Waiter& waiter) : sound_(sound), waiter_(waiter) {}

void MusicPlayer::reset_music() {
    octave_ = 4;
    note_length_ = 4;
    tempo_ = 120;
    whole_note_fast_ticks_ = kWholeNoteTempoTicks / tempo_;
    foreground_ = true;
    depth_ = 0;
}

Text MusicPlayer::variable_reference(const Text& variable) {
    std::size_t location = 0;
    while (location < referenced_.size() && referenced_[location] != &variable) {
        ++location;
    }
    if (location == referenced_.size()) {
        if (location > 0xFFFF) {
            raise_error(error_code::kOutOfMemory);
        }
        referenced_.push_back(&variable);
    }
    const char bytes[kReferenceLength] = {static_cast<char>(kTextVariableType),
                                          static_cast<char>(location & 0xFF),
                                          static_cast<char>((location >> 8) & 0xFF), 0, 0};
    return Text(std::string_view(bytes, kReferenceLength));
}

void MusicPlayer::play_music(const Text& music) {
    try {
        interpret(music);
    } catch (...) {
        depth_ = 0;  // the open references are closed on every way out
        throw;
    }
    if (foreground_ && !sound_.foreground_done()) {
        waiter_.wait_until([this] { return sound_.foreground_done(); }, kNever,
                           WakeOn{.tick = true});
        // What follows runs at the fast tick that ended the wait, not at the host's wake.
        if (const auto at = sound_.foreground_done_at()) {
            waiter_.continue_from(*at);
        }
    }
}

void MusicPlayer::interpret(const Text& music) {
    depth_ = 0;
    reading_[0] = Reading{&music, 0};
    while (next_command_available()) {
        const std::uint8_t command = to_capital(take_character());
        if (command >= 'A' && command <= 'G') {
            play_note(kLetterSemitones[static_cast<std::size_t>(command - 'A')]);
        } else if (command == 'L') {
            set_note_length();
        } else if (command == 'O') {
            set_octave();
        } else if (command == 'X') {
            open_reference();
        } else {
            raise_error(error_code::kOutOfRange);
        }
    }
}

bool MusicPlayer::next_command_available() {
    for (;;) {
        skip_blanks();
        const Reading& r = reading_[static_cast<std::size_t>(depth_)];
        if (r.position < r.text->length()) {
            return true;
        }
        if (depth_ == 0) {
            return false;
        }
        --depth_;  // back behind the reference in the text that held it
    }
}

void MusicPlayer::skip_blanks() {
    Reading& r = reading_[static_cast<std::size_t>(depth_)];
    while (r.position < r.text->length() && is_blank((*r.text)[r.position])) {
        ++r.position;
    }
}

std::uint8_t MusicPlayer::take_character() {
    Reading& r = reading_[static_cast<std::size_t>(depth_)];
    return (*r.text)[r.position++];
}

std::optional<std::uint16_t> MusicPlayer::read_number() {
    skip_blanks();
    Reading& r = reading_[static_cast<std::size_t>(depth_)];
    std::uint32_t value = 0;
    bool any_digit = false;
    bool too_large = false;
    while (r.position < r.text->length() && is_digit((*r.text)[r.position])) {
        value = value * 10 + ((*r.text)[r.position] - '0');
        too_large = too_large || value > 0xFFFF;
        value = too_large ? 0 : value;
        any_digit = true;
        ++r.position;
    }
    if (!any_digit || too_large) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

void MusicPlayer::set_note_length() {
    const std::optional<std::uint16_t> n = read_number();
    if (!n || *n == 0 || *n > kMaxNoteLength) {
        raise_error(error_code::kOutOfRange);
    }
    note_length_ = *n;
}

void MusicPlayer::set_octave() {
    const std::optional<std::uint16_t> n = read_number();
    if (!n || *n > kMaxOctave) {
        raise_error(error_code::kOutOfRange);
    }
    octave_ = *n;
}

void MusicPlayer::play_note(int semitone) {
    const auto divisor = static_cast<std::uint16_t>(
        kOctaveZeroDivisors[static_cast<std::size_t>(semitone)] >> octave_);
    const int duration = whole_note_fast_ticks_ / note_length_;
    const int rest = duration >> kArticulationShift;
    const int sound = duration - rest;
    if (!sound_.queue_tone(divisor, static_cast<std::uint32_t>(sound),
                           static_cast<std::uint16_t>(rest))) {
        raise_error(error_code::kOutOfMemory);
    }
}

void MusicPlayer::open_reference() {
    skip_blanks();
    Reading& r = reading_[static_cast<std::size_t>(depth_)];
    if (r.text->length() - r.position < kReferenceLength ||
        (*r.text)[r.position] != kTextVariableType || depth_ == kMaxDepth) {
        raise_error(error_code::kOutOfRange);
    }
    const std::size_t location = (*r.text)[r.position + 1] |
                                 (std::size_t{(*r.text)[r.position + 2]} << 8) |
                                 (std::size_t{(*r.text)[r.position + 3]} << 16) |
                                 (std::size_t{(*r.text)[r.position + 4]} << 24);
    if (location >= referenced_.size()) {
        raise_error(error_code::kOutOfRange);
    }
    r.position += kReferenceLength;
    ++depth_;
    reading_[static_cast<std::size_t>(depth_)] = Reading{referenced_[location], 0};
}

}  // namespace accessgate
