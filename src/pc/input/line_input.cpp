#include "input/line_input.h"

#include <string.h>

#include <string>

#include "core/stack_wipe.h"
#include "input/key_source.h"
#include "text_screen/text_screen.h"

namespace accessgate {

namespace {

constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kEnter = 13;
constexpr std::uint8_t kEscape = 27;
constexpr std::uint8_t kAsterisk = '*';
constexpr std::uint8_t kLeftArrowScan = 75;

bool is_blank(std::uint8_t c) {
    return c == ' ' || c == '\t' || c == '\n';
}

// The editor of one line: echoes, erases, and keeps the cursor with the echo.
class LineEditor {
  public:
    LineEditor(TextScreen& screen, InputLine& line, bool masked)
        : screen_(screen), line_(line), masked_(masked) {}

    enum class Step { typed, erased, entered };

    // Handles one key: whether it erased a character, or ended the editing (Enter).
    Step handle(KeyPress key) {
        const std::size_t length_before = line_.length;
        if (!edit(key)) {
            return Step::entered;
        }
        return line_.length < length_before ? Step::erased : Step::typed;
    }

  private:
    // Handles one key; false once Enter ends the editing.
    bool edit(KeyPress key) {
        if (key.character == kBackspace) {
            erase_last();
        } else if (key.character == kEscape) {
            while (line_.length > 0) {
                erase_last();
            }
        } else if (key.character == kEnter) {
            return false;
        } else if (key.character == 0 && key.scan == kLeftArrowScan) {
            erase_last();
        } else {
            append(key.character);
        }
        return true;
    }

    void append(std::uint8_t c) {
        if (line_.length == InputLine::kCapacity) {
            return;  // a full line ignores further characters silently
        }
        line_.characters[line_.length++] = c;
        screen_.put_text(Text(std::string(1, static_cast<char>(masked_ ? kAsterisk : c))));
    }

    void erase_last() {
        if (line_.length == 0) {
            return;
        }
        // The character may be a password's: it goes as it is erased, not at the Enter.
        explicit_bzero(&line_.characters[--line_.length], 1);
        screen_.carry_out_wrap();
        step_back();
        screen_.put_text(Text(" "));
        step_back();
    }

    // One cell back: from column 1 to column 80 of the row above; row 1, column 1 stays.
    void step_back() {
        int row = screen_.cursor_row();
        int column = screen_.cursor_column() - 1;
        if (column < 1) {
            if (row == 1) {
                column = 1;
            } else {
                --row;
                column = kScreenColumns;
            }
        }
        screen_.place_cursor(row, column);
    }

    TextScreen& screen_;
    InputLine& line_;
    bool masked_;
};

}  // namespace

Text read_field(TextScreen& screen, KeySource& keys, const std::optional<Text>& prompt,
                FieldOptions options) {
    if (prompt) {
        screen.put_text(*prompt);
    }
    if (options.question_mark) {
        screen.put_text(Text("? "));
    }

    InputLine line;
    const bool cursor_was_visible = screen.cursor_visible();
    if (!cursor_was_visible) {
        screen.set_cursor_visible(true);
    }
    LineEditor editor(screen, line, options.masked_echo);
    for (;;) {
        const LineEditor::Step step = editor.handle(keys.next_key());
        if (step == LineEditor::Step::entered) {
            break;
        }
        if (step == LineEditor::Step::erased) {
            // The key reads that brought the erased characters left them in frames below.
            wipe_stack_below();
        }
    }
    line.read_position = 0;
    screen.set_cursor_visible(cursor_was_visible);
    if (!options.stay_on_line) {
        screen.print_line_end();
    }
    Text field = parse_field(line);
    // The line may hold a password: leave no copy of it behind, here nor in the frames
    // of the key reads that brought it.
    explicit_bzero(line.characters.data(), line.characters.size());
    wipe_stack_below();
    return field;
}

Text parse_field(InputLine& line) {
    auto at = [&](std::size_t i) { return line.characters[i]; };
    std::size_t pos = line.read_position;
    while (pos < line.length && is_blank(at(pos))) {
        ++pos;
    }
    std::string field;
    // Room for the whole line at once: a growing string would leave copies behind.
    field.reserve(line.length);
    if (pos < line.length && at(pos) == '"') {
        ++pos;
        while (pos < line.length && at(pos) != '"') {
            field.push_back(static_cast<char>(at(pos++)));
        }
        if (pos < line.length) {
            ++pos;  // the closing quote
            while (pos < line.length && is_blank(at(pos))) {
                ++pos;
            }
            if (pos < line.length && at(pos) == ',') {
                ++pos;
            }
        }
    } else {
        while (pos < line.length && at(pos) != ',') {
            field.push_back(static_cast<char>(at(pos++)));
        }
        if (pos < line.length) {
            ++pos;  // the comma that ends the field
        }
    }
    line.read_position = pos;
    Text text(field);
    // The field may be a password: no copy of it stays behind.
    explicit_bzero(field.data(), field.size());
    return text;
}

}  // namespace accessgate
