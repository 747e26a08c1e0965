#pragma once
// Music strings: a text of one-letter commands that set the note length and the
// octave, play notes through the tone queue, and take in the current text of
// another text variable by reference.
//
// Commands: L n (note length 1..64), O n (octave 0..6), A..G (a note), X followed
// by a 5-character reference. Letters in either case; blanks (space, tab, line
// feed) skipped before each command and each number. Anything else is error 5.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/text.h"

namespace accessgate {

class Sound;
class Waiter;

class MusicPlayer {
  public:
    // Deepest nesting of references; a text that refers to itself ends in error 5.
    static constexpr int kMaxDepth = 16;

    MusicPlayer(Sound& sound, Waiter& waiter);

    // Interprets `music`, queuing one tone per note, then (foreground mode) waits
    // until the music has almost finished. Error 5 for a bad command, 7 when the
    // tone queue storage cannot be had. Notes queued before an error still sound.
    void play_music(const Text& music);
    // The 5-character reference to `variable` for the X command: code 3, then the
    // variable's 16-bit location, low byte first, then a 16-bit segment of 0. The
    // X command reads the variable's text as it is when the command is reached, so
    // `variable` must outlive every music string that refers to it.
    Text variable_reference(const Text& variable);
    // The program-start values of every setting.
    void reset_music();

    int octave() const { return octave_; }
    int note_length() const { return note_length_; }
    int depth() const { return depth_; }

  private:
    // The texts being read: the music string at depth 0, referenced variables above.
    struct Reading {
        const Text* text = nullptr;
        std::size_t position = 0;
    };

    void interpret(const Text& music);
    // Skips blanks, leaving any finished referenced texts; false at the end of all.
    bool next_command_available();
    void skip_blanks();
    std::uint8_t take_character();
    std::optional<std::uint16_t> read_number();

    void set_note_length();
    void set_octave();
    void play_note(int semitone);
    void open_reference();

    Sound& sound_;
    Waiter& waiter_;
    std::vector<const Text*> referenced_;  // location n of a reference is entry n

    int octave_ = 4;
    int note_length_ = 4;
    int tempo_ = 120;  // quarter notes per minute
    int whole_note_fast_ticks_ = 1165;
    bool foreground_ = true;
    int depth_ = 0;
    std::array<Reading, kMaxDepth + 1> reading_{};
};

}  // namespace accessgate
