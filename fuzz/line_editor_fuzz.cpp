// Keys into read_field on the simulated machine, the prompt at a fuzzed place: the
// field is what the keys typed make of the line (at most 255 bytes), and while the line
// is edited the cursor stays on the screen and shown, a deferred wrap stands only at
// row 24, column 80; afterwards the cursor's visibility is as before. The echo, the
// erasing and the line end are replayed on a plain model of the screen, which must
// agree with the screen before every key and after every field.
//
// Input: row, column, options (bit 0 question mark, 1 stay on line, 2 masked echo,
// 3 a prompt, 4 cursor shown before, 5 a deferred wrap owed at the start), the prompt's
// length and bytes when there is one, then keys as (character, scan) pairs. Every
// Enter ends one read_field; the keys left go to the next one, and a last Enter is
// always typed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_bytes.h"
#include "input/key_source.h"
#include "input/line_input.h"
#include "screen_model.h"
#include "sim/sim_host.h"
#include "text_screen/text_screen.h"
#include "text_screen/waiter.h"

namespace {

using accessgate::KeyPress;
using accessgate::kScreenColumns;
using accessgate::kScreenRows;
using accessgate::Periods;
using accessgate::SimHost;
using accessgate::Text;
using accessgate::TextScreen;
using accessgate::WakeOn;
using accessgate::fuzz::ByteReader;
using accessgate::fuzz::check;
using accessgate::fuzz::ScreenModel;

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kLeftArrow = 75;
constexpr std::size_t kCapacity = 255;

// The editor's screen output, key by key, on the screen model.
class EchoModel {
  public:
    EchoModel(ScreenModel& screen, accessgate::FieldOptions options)
        : screen_(screen), options_(options) {}

    void start(const std::optional<Text>& prompt) {
        if (prompt) {
            screen_.put_text(prompt->bytes());
        }
        if (options_.question_mark) {
            screen_.put_text("? ");
        }
        length_ = 0;
    }
    void key(KeyPress key) {
        if (key.character == kBackspace || (key.character == 0 && key.scan == kLeftArrow)) {
            erase();
        } else if (key.character == kEscape) {
            while (length_ > 0) {
                erase();
            }
        } else if (key.character == kEnter) {
            if (!options_.stay_on_line) {
                screen_.print_line_end();
            }
        } else if (length_ < kCapacity) {
            ++length_;
            const char echo = options_.masked_echo ? '*' : static_cast<char>(key.character);
            screen_.put_text(std::string_view(&echo, 1));
        }
    }

  private:
    void erase() {
        if (length_ == 0) {
            return;
        }
        --length_;
        screen_.carry_out_wrap();
        step_back();
        screen_.put_text(" ");
        step_back();
    }
    void step_back() {
        int row = screen_.row();
        int column = screen_.column() - 1;
        if (column < 1) {
            column = row == 1 ? 1 : ScreenModel::kColumns;
            row = row == 1 ? 1 : row - 1;
        }
        screen_.place_cursor(row, column);
    }

    ScreenModel& screen_;
    accessgate::FieldOptions options_;
    std::size_t length_ = 0;
};

void check_model(const TextScreen& screen, const ScreenModel& model, const char* when) {
    if (const std::optional<std::string> difference = model.difference(screen)) {
        check(false, "the editor's output agrees with the model",
              std::string(when) + ": " + *difference);
    }
}

// Types one key each time the program waits for one, after checking the screen.
class OneKeyAtATime : public accessgate::SimDriver {
  public:
    OneKeyAtATime(const TextScreen& screen, const ScreenModel& model, EchoModel& echo,
                  std::deque<KeyPress> keys)
        : screen_(screen), model_(model), echo_(echo), keys_(std::move(keys)) {}

    void before_sleep(SimHost& host, Periods, WakeOn wake) override {
        check(wake.key, "read_field waits only for keys");
        const int row = screen_.cursor_row();
        const int column = screen_.cursor_column();
        if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
            check(false, "the cursor stays on the screen",
                  std::to_string(row) + "," + std::to_string(column));
        }
        if (screen_.wrap_pending()) {
            check(row == 24 && column == kScreenColumns,
                  "a deferred wrap stands at row 24, column 80");
        }
        check(screen_.cursor_visible(), "the cursor is shown while the line is edited");
        check_model(screen_, model_, "before a key");
        if (!keys_.empty()) {
            host.type_key(keys_.front());
            echo_.key(keys_.front());
            keys_.pop_front();
        }
    }
    Periods horizon() const override { return accessgate::kNever; }

    bool keys_left() const { return !keys_.empty(); }

  private:
    const TextScreen& screen_;
    const ScreenModel& model_;
    EchoModel& echo_;
    std::deque<KeyPress> keys_;
};

bool is_blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The line the keys make, from the editor's rules.
std::vector<std::uint8_t> edited_line(std::deque<KeyPress>& keys) {
    std::vector<std::uint8_t> line;
    while (!keys.empty()) {
        const KeyPress key = keys.front();
        keys.pop_front();
        if (key.character == kBackspace || (key.character == 0 && key.scan == kLeftArrow)) {
            if (!line.empty()) {
                line.pop_back();
            }
        } else if (key.character == kEscape) {
            line.clear();
        } else if (key.character == kEnter) {
            break;
        } else if (line.size() < kCapacity) {
            line.push_back(key.character);
        }
    }
    return line;
}

// The first field of the line, from the parsing rules.
std::string first_field(const std::vector<std::uint8_t>& line) {
    std::size_t i = 0;
    while (i < line.size() && is_blank(line[i])) {
        ++i;
    }
    std::string field;
    if (i < line.size() && line[i] == '"') {
        for (++i; i < line.size() && line[i] != '"'; ++i) {
            field.push_back(static_cast<char>(line[i]));
        }
        return field;
    }
    for (; i < line.size() && line[i] != ','; ++i) {
        field.push_back(static_cast<char>(line[i]));
    }
    return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ByteReader in(data, size);
    const int row = 1 + in.byte() % kScreenRows;
    const int column = 1 + in.byte() % kScreenColumns;
    const std::uint8_t options = in.byte();
    const accessgate::FieldOptions field_options{.question_mark = (options & 1) != 0,
                                                 .stay_on_line = (options & 2) != 0,
                                                 .masked_echo = (options & 4) != 0};
    std::optional<Text> prompt;
    if ((options & 8) != 0) {
        prompt = Text(in.bytes(in.byte()));
    }
    std::deque<KeyPress> keys;
    while (in.left() >= 2) {
        const std::uint8_t character = in.byte();
        keys.push_back(KeyPress{character, in.byte()});
    }
    keys.push_back(KeyPress{kEnter, 28});

    SimHost host;
    TextScreen screen;
    accessgate::Waiter waiter(host, screen);
    accessgate::KeySource key_source(host, waiter);
    ScreenModel model;
    if ((options & 32) != 0) {
        screen.move_cursor(24, kScreenColumns);
        screen.put_text(Text("#"));
        model.place_cursor(24, kScreenColumns);
        model.put_text("#");
    } else {
        screen.move_cursor(row, column);
        model.place_cursor(row, column);
    }
    const bool visible_before = (options & 16) != 0;
    screen.set_cursor_visible(visible_before);

    std::deque<KeyPress> model_keys = keys;
    EchoModel echo(model, field_options);
    OneKeyAtATime driver(screen, model, echo, std::move(keys));
    host.set_driver(&driver);
    try {
        while (driver.keys_left()) {
            const std::string expected = first_field(edited_line(model_keys));
            echo.start(prompt);
            const Text field = accessgate::read_field(screen, key_source, prompt, field_options);
            check(field.length() <= kCapacity, "a field is at most 255 bytes");
            check(field.bytes() == expected, "the field is the first field of the typed line",
                  "got " + std::to_string(field.length()) + " bytes, expected " +
                      std::to_string(expected.size()));
            check(screen.cursor_visible() == visible_before,
                  "the cursor's visibility is as before the line");
            check(!screen.wrap_pending() || screen.cursor_row() == 24,
                  "a deferred wrap stands at row 24");
            check_model(screen, model, "after the field");
        }
    } catch (const accessgate::SimDeadlock& e) {
        check(false, "read_field ends at the Enter typed last", e.what());
    }
    return 0;
}
