// play_music on any text, against a model of the music commands: each call queues one
// tone per note (the tones the speaker then plays, in order) or ends in error 5 or 7
// after the notes before the fault; the depth is 0 after every call, the settings are
// the model's, a call that ends normally returns with the music almost finished, and
// nothing waits for ever.
//
// Input: one byte of set-up (bits 0-1: how many text variables, bits 2-3: how many
// times the tone queue's storage fails before it can be had), then texts separated by
// '|': the music strings, played in turn, then the variables. Variable n is referred
// to as X followed by 3, n, 0, 0, 0.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "fuzz_bytes.h"
#include "sim/sim_host.h"
#include "speaker/music_player.h"
#include "speaker/sound.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace {

using accessgate::MusicPlayer;
using accessgate::RuntimeError;
using accessgate::Text;
using accessgate::fuzz::ByteReader;
using accessgate::fuzz::check;

// Inputs whose tones last longer than this (about 86 s of music) are not run: they
// add nothing but virtual time to simulate.
constexpr std::int64_t kMaxFastTicks = 50'000;

struct Tone {
    std::uint16_t divisor;
    std::uint32_t sound_fast_ticks;
    friend bool operator==(const Tone&, const Tone&) = default;
};

// The music commands written down once more, from their description.
class MusicModel {
  public:
    MusicModel(const std::vector<Text>& variables, int storage_failures)
        : variables_(variables), storage_failures_(storage_failures) {}

    // The error code of playing `music`, or 0; the tones go to tones().
    int play(const Text& music) {
        stack_.assign(1, Frame{&music, 0});
        for (;;) {
            skip_blanks();
            if (at_end()) {
                if (stack_.size() == 1) {
                    return 0;
                }
                stack_.pop_back();
                continue;
            }
            const int error = command(upper(take()));
            if (error != 0) {
                return error;
            }
        }
    }

    const std::vector<Tone>& tones() const { return tones_; }
    std::int64_t total_fast_ticks() const { return total_fast_ticks_; }
    int octave() const { return octave_; }
    int length() const { return length_; }

  private:
    struct Frame {
        const Text* text;
        std::size_t position;
    };

    static std::uint8_t upper(std::uint8_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }
    Frame& top() { return stack_.back(); }
    bool at_end() { return top().position >= top().text->length(); }
    std::uint8_t peek() { return (*top().text)[top().position]; }
    std::uint8_t take() { return (*top().text)[top().position++]; }
    void skip_blanks() {
        while (!at_end() && (peek() == ' ' || peek() == '\t' || peek() == '\n')) {
            ++top().position;
        }
    }

    std::optional<int> number() {
        skip_blanks();
        std::int64_t value = 0;
        bool any = false;
        while (!at_end() && peek() >= '0' && peek() <= '9') {
            value = std::min<std::int64_t>(value * 10 + (take() - '0'), 1'000'000);
            any = true;
        }
        if (!any || value > 65535) {
            return std::nullopt;
        }
        return static_cast<int>(value);
    }

    int command(std::uint8_t c) {
        static constexpr int kSemitones[7] = {9, 11, 0, 2, 4, 5, 7};
        static constexpr int kDivisors[12] = {18078, 17016, 16070, 15225, 14463, 13559,
                                              12761, 12052, 11418, 10847, 10220, 9642};
        if (c >= 'A' && c <= 'G') {
            if (storage_failures_ > 0) {
                --storage_failures_;
                return 7;
            }
            const int duration = (139'825 / 120) / length_;
            const int rest = duration >> 3;
            tones_.push_back(
                Tone{static_cast<std::uint16_t>(kDivisors[kSemitones[c - 'A']] >> octave_),
                     static_cast<std::uint32_t>(duration - rest)});
            total_fast_ticks_ += duration;
            return 0;
        }
        if (c == 'L') {
            const std::optional<int> n = number();
            if (!n || *n < 1 || *n > 64) {
                return 5;
            }
            length_ = *n;
            return 0;
        }
        if (c == 'O') {
            const std::optional<int> n = number();
            if (!n || *n > 6) {
                return 5;
            }
            octave_ = *n;
            return 0;
        }
        if (c == 'X') {
            skip_blanks();
            const Frame& f = top();
            if (f.text->length() - f.position < 5 || (*f.text)[f.position] != 3 ||
                stack_.size() > static_cast<std::size_t>(MusicPlayer::kMaxDepth)) {
                return 5;
            }
            std::uint32_t location = 0;
            for (int i = 4; i >= 1; --i) {
                location = (location << 8) | (*f.text)[f.position + static_cast<std::size_t>(i)];
            }
            if (location >= variables_.size()) {
                return 5;
            }
            top().position += 5;
            stack_.push_back(Frame{&variables_[location], 0});
            return 0;
        }
        return 5;
    }

    const std::vector<Text>& variables_;
    int storage_failures_;
    std::vector<Frame> stack_;
    std::vector<Tone> tones_;
    std::int64_t total_fast_ticks_ = 0;
    int octave_ = 4;
    int length_ = 4;
};

struct Case {
    std::vector<Text> music;
    std::vector<Text> variables;
    int storage_failures = 0;
};

Case read_case(ByteReader& in) {
    const std::uint8_t setup = in.byte();
    std::vector<Text> texts;
    while (!in.empty()) {
        texts.emplace_back(in.until('|'));
    }
    Case c;
    c.storage_failures = (setup >> 2) & 3;
    const std::size_t variables = std::min<std::size_t>(setup & 3, texts.size());
    c.music.assign(texts.begin(), texts.end() - static_cast<std::ptrdiff_t>(variables));
    c.variables.assign(texts.end() - static_cast<std::ptrdiff_t>(variables), texts.end());
    return c;
}

void run(const Case& c) {
    // The model first, to learn the codes and tones and to skip endless music.
    MusicModel model(c.variables, c.storage_failures);
    std::vector<int> codes;
    for (const Text& music : c.music) {
        codes.push_back(model.play(music));
    }
    if (model.total_fast_ticks() > kMaxFastTicks) {
        return;
    }

    accessgate::SimHost host;
    accessgate::TextScreen screen;
    accessgate::Waiter waiter(host, screen);
    int failures_left = c.storage_failures;
    accessgate::Sound sound(host, waiter, [&failures_left] {
        if (failures_left > 0) {
            --failures_left;
            return std::unique_ptr<accessgate::ToneQueue::Storage>();
        }
        return std::make_unique<accessgate::ToneQueue::Storage>();
    });
    MusicPlayer player(sound, waiter);
    sound.reset_sound();
    player.reset_music();
    for (const Text& variable : c.variables) {
        player.variable_reference(variable);
    }

    try {
        for (std::size_t i = 0; i < c.music.size(); ++i) {
            int code = 0;
            try {
                player.play_music(c.music[i]);
                check(sound.foreground_done(), "play_music returns with the music almost done");
            } catch (const RuntimeError& e) {
                code = e.code();
            }
            check(code == codes[i], "play_music ends as the model does",
                  "error " + std::to_string(code) + ", model " + std::to_string(codes[i]));
            check(player.depth() == 0, "the depth is back to 0 after every call");
        }
        check(player.octave() == model.octave() && player.note_length() == model.length(),
              "the octave and length are the model's");
        sound.finish_sound();
    } catch (const accessgate::SimDeadlock& e) {
        check(false, "music never waits for ever", e.what());
    }
    check(!host.fast_timer_running(), "the fast timer stops once the music is over");

    std::vector<Tone> played;
    for (const accessgate::SpeakerChange& change : host.speaker_log()) {
        if (change.tone_fast_ticks != 0) {
            played.push_back(Tone{change.divisor, change.tone_fast_ticks});
        }
    }
    check(played == model.tones(), "the speaker plays the model's tones in order",
          std::to_string(played.size()) + " played, " + std::to_string(model.tones().size()) +
              " in the model");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    try {
        run(read_case(in));
    } catch (const std::exception& e) {
        check(false, "only run-time errors 5 and 7 leave play_music", e.what());
    }
    return 0;
}
