// Terminal bytes with pauses between them into the key decoder. Every key has a PC
// key's shape; a printable byte, a glyph's UTF-8 form or a known escape sequence that
// arrives while nothing is pending is exactly its key; there are no more keys than bytes;
// what is pending is given up within the escape timeout or a few bytes; and only a
// pause that reaches the timeout matters: the same bytes with the shorter pauses left
// out decode alike.
//
// Input: bytes to feed, except 0xFE, which is followed by a command byte c:
//   c < 0x80         a pause of c milliseconds;
//   0x80 <= c < 0xC0 one of the known escape sequences;
//   0xC0 <= c < 0xFE the UTF-8 glyph of the code page 437 code in the next byte;
//   c == 0xFE        the byte 0xFE itself.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_bytes.h"
#include "terminal/key_decoder.h"
#include "terminal/terminal_keys.h"
#include "text_screen/cp437.h"

namespace {

using accessgate::kEscapeTimeoutMs;
using accessgate::KeyDecoder;
using accessgate::KeyPress;
using accessgate::fuzz::ByteReader;
using accessgate::fuzz::check;

constexpr std::uint8_t kCommand = 0xFE;
// No key's sequence is this long: a decoder holding more is buffering without bound.
constexpr int kMaxHeldBytes = 64;

// One step of the decoder's input: bytes, or a pause.
struct Step {
    std::string bytes;
    int pause_ms = 0;
    std::optional<KeyPress> expected;  // the one key the bytes make from idle

    static Step of(std::string bytes, std::optional<KeyPress> expected = std::nullopt) {
        return Step{std::move(bytes), 0, expected};
    }
    static Step pause(int ms) { return Step{{}, ms, std::nullopt}; }
};

std::string describe(KeyPress k) {
    return "{" + std::to_string(k.character) + ", " + std::to_string(k.scan) + "}";
}

// Character 0 is an extended key with a PC scan code; any other character is its code
// with the scan code its key has on a US PC keyboard, or 0 when it came as a glyph.
void check_shape(KeyPress k) {
    using namespace accessgate::scan_code;
    const std::uint8_t c = k.character;
    if (c == 0) {
        const std::uint8_t s = k.scan;
        const bool alt_letter_or_digit = (s >= 2 && s <= 11) || (s >= 16 && s <= 25) ||
                                         (s >= 30 && s <= 38) || (s >= 44 && s <= 50);
        static const std::vector<accessgate::KeySequence> known =
            accessgate::builtin_key_sequences();
        const bool named = s == kUnknownExtended || s == kNul ||
                           std::any_of(known.begin(), known.end(),
                                       [s](const auto& key) { return key.key.scan == s; });
        check(named || alt_letter_or_digit, "an extended key has a PC scan code", describe(k));
    } else if (c >= 0x20 && c < 0x7F) {
        check(k.scan == accessgate::scan_code_of_character(c),
              "a printable character has its key's scan code", describe(k));
    } else if (c < 0x20) {
        check(k.scan == 0 || k.scan == accessgate::control_key(c).scan,
              "a control character has its control key's scan code or none", describe(k));
    } else {
        check(k.scan == 0, "a character beyond ASCII comes as a glyph, without a scan code",
              describe(k));
    }
}

std::vector<Step> read_steps(ByteReader& in) {
    static const std::vector<accessgate::KeySequence> known = accessgate::builtin_key_sequences();
    std::vector<Step> steps;
    while (!in.empty()) {
        const std::uint8_t b = in.byte();
        if (b != kCommand) {
            steps.push_back(Step::of(std::string(1, static_cast<char>(b))));
            continue;
        }
        const std::uint8_t c = in.byte();
        if (c < 0x80) {
            steps.push_back(Step::pause(c));
        } else if (c < 0xC0) {
            const auto& s = known[(c - 0x80) % known.size()];
            steps.push_back(Step::of(s.bytes, s.key));
        } else if (c < kCommand) {
            const std::uint8_t code = in.byte();
            const std::string glyph(accessgate::cp437_glyph_utf8(code));
            steps.push_back(Step::of(
                glyph, glyph.size() > 1 ? std::optional(KeyPress{code, 0}) : std::nullopt));
        } else {
            steps.push_back(Step::of(std::string(1, static_cast<char>(kCommand))));
        }
    }
    return steps;
}

void take_all(KeyDecoder& decoder, std::vector<KeyPress>& keys) {
    while (const std::optional<KeyPress> key = decoder.take()) {
        check_shape(*key);
        keys.push_back(*key);
    }
}

// Decodes the steps, checking each key; returns every key in order.
std::vector<KeyPress> decode(const std::vector<Step>& steps, bool check_steps) {
    KeyDecoder decoder;
    std::vector<KeyPress> keys;
    int held_bytes = 0;  // printable bytes fed in a row that made no key and are pending
    for (const Step& step : steps) {
        const bool idle = !decoder.pending_ms().has_value();
        const std::size_t before = keys.size();
        if (step.bytes.empty()) {
            decoder.timeout(step.pause_ms);
        }
        for (const char c : step.bytes) {
            const auto byte = static_cast<std::uint8_t>(c);
            decoder.feed(byte);
            // Printable bytes held back belong to an escape sequence (bytes beyond ASCII
            // may also be dropped as broken UTF-8, which holds nothing).
            const bool printable = byte >= 0x20 && byte < 0x7F;
            held_bytes =
                printable && decoder.pending_ms() && !decoder.has_key() ? held_bytes + 1 : 0;
            check(held_bytes <= kMaxHeldBytes, "the decoder holds back only a few bytes");
            take_all(decoder, keys);
        }
        take_all(decoder, keys);
        const std::size_t made = keys.size() - before;
        if (const std::optional<int> pending = decoder.pending_ms()) {
            check(*pending >= 0 && *pending <= kEscapeTimeoutMs,
                  "a pending sequence is given up within the escape timeout",
                  std::to_string(*pending));
        }
        if (!check_steps) {
            continue;
        }
        // A step makes a key of each of its bytes at most, and one of what was pending.
        check(made <= step.bytes.size() + (idle ? 0 : 1), "no byte makes more than one key");
        const std::uint8_t byte0 =
            step.bytes.empty() ? 0 : static_cast<std::uint8_t>(step.bytes[0]);
        if (idle && step.bytes.size() == 1 && byte0 >= 0x20 && byte0 < 0x7F) {
            check(made == 1 &&
                      keys.back() == KeyPress{byte0, accessgate::scan_code_of_character(byte0)},
                  "a printable byte is its key at once");
        }
        if (idle && step.expected) {
            check(made == 1 && keys.back() == *step.expected && !decoder.pending_ms(),
                  "a known sequence or a glyph is exactly its key",
                  "'" + step.bytes.substr(1) + "' made " + std::to_string(made) +
                      (made > 0 ? " keys, last " + describe(keys.back()) : " keys") +
                      ", expected " + describe(*step.expected));
        }
        if (step.bytes.empty() && step.pause_ms >= kEscapeTimeoutMs) {
            check(!decoder.pending_ms(), "a pause of the escape timeout leaves nothing pending");
        }
    }
    decoder.timeout(kEscapeTimeoutMs);
    check(!decoder.pending_ms(), "the escape timeout gives up whatever is pending");
    take_all(decoder, keys);
    return keys;
}

// The steps with each run of pauses that stays below the escape timeout left out and
// every longer run made one pause of exactly the timeout.
std::vector<Step> without_short_pauses(const std::vector<Step>& steps) {
    std::vector<Step> out;
    int run_ms = 0;
    const auto end_run = [&] {
        if (run_ms >= kEscapeTimeoutMs) {
            out.push_back(Step::pause(kEscapeTimeoutMs));
        }
        run_ms = 0;
    };
    for (const Step& step : steps) {
        if (step.bytes.empty()) {
            run_ms += step.pause_ms;
        } else {
            end_run();
            out.push_back(step);
        }
    }
    end_run();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    const std::vector<Step> steps = read_steps(in);
    std::size_t bytes = 0;
    for (const Step& step : steps) {
        bytes += step.bytes.size();
    }
    const std::vector<KeyPress> keys = decode(steps, true);
    check(keys.size() <= bytes, "no more keys than bytes");
    check(decode(without_short_pauses(steps), false) == keys,
          "only pauses that reach the escape timeout change the keys");
    return 0;
}
