// The window host with the real SDL library: frames read back from the window's
// surface and compared dot for dot with the tests' own drawing of the same cells from
// the same console font; keys given as SDL events.
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../unit/sim_run.h"
#include "gate/machine.h"
#include "password/password_verifier.h"
#include "program/program.h"
#include "psf_reference.h"
#include "settings/settings.h"
#include "text_screen/text_screen.h"
#include "window/vga_blink.h"
#include "window/window_host.h"

namespace accessgate {
namespace {

using testing::ReferenceFont;
using testing::ReferenceScreen;

const ReferenceFont& reference_font() {
    static const ReferenceFont font = testing::read_reference_font(kDefaultConsoleFont);
    return font;
}

// The screen and its attributes as the simulator printed them after `script`.
struct SimPicture {
    testing::SimScreen screen;
    std::vector<std::string> attribute_rows;  // 25 rows of 160 hex digits
};

SimPicture simulated(const std::string& script) {
    const testing::SimRun run = testing::simulate(script + "screen\nattrs\n");
    SimPicture picture;
    picture.screen = run.screens.back();
    for (const std::string& line : run.lines) {
        if (line.size() == 160 &&
            line.find_first_not_of("0123456789ABCDEFabcdef") == std::string::npos) {
            picture.attribute_rows.push_back(line);
        }
    }
    return picture;
}

std::uint8_t attribute_at(const SimPicture& p, int row, int column) {
    return static_cast<std::uint8_t>(
        std::stoi(p.attribute_rows[static_cast<std::size_t>(row - 1)].substr(
                      static_cast<std::size_t>((column - 1) * 2), 2),
                  nullptr, 16));
}

// The model holding the simulator's cells, written cell by cell.
void fill_screen(TextScreen& screen, const SimPicture& p, bool cursor_visible) {
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            screen.move_cursor(row, column);
            screen.set_attribute(TextAttribute{attribute_at(p, row, column)});
            screen.put_text(Text(p.screen.at(row, column, 1)));
        }
    }
    std::istringstream cursor(p.screen.cursor);
    int row = 1;
    int column = 1;
    cursor >> row >> column;
    screen.move_cursor(row, column);
    screen.set_cursor_visible(cursor_visible);
}

ReferenceScreen reference_of(const TextScreen& screen) {
    ReferenceScreen reference;
    for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
            const Cell cell = screen.cell(row, column);
            reference.cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] = {
                cell.code, cell.attribute.value};
        }
    }
    reference.cursor_row = screen.cursor_row();
    reference.cursor_column = screen.cursor_column();
    reference.cursor_visible = screen.cursor_visible();
    return reference;
}

// Every pixel of the window against the reference picture, scaled by the largest whole
// multiple that fits and centred on black. Empty when all agree; otherwise the first
// pixel that differs and how many do.
std::string compare_window(SDL_Window* window, const ReferenceScreen& screen, BlinkPhase phase) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    const int multiple = std::min(surface->w / 720, surface->h / 400);
    const int left = (surface->w - 720 * multiple) / 2;
    const int top = (surface->h - 400 * multiple) / 2;
    std::string first;
    long differing = 0;
    for (int y = 0; y < surface->h; ++y) {
        const auto* line = reinterpret_cast<const std::uint32_t*>(
            static_cast<const std::uint8_t*>(surface->pixels) + y * surface->pitch);
        for (int x = 0; x < surface->w; ++x) {
            testing::ReferenceRgb want{0, 0, 0};
            if (x >= left && x < left + 720 * multiple && y >= top && y < top + 400 * multiple) {
                want = testing::reference_dot(reference_font(), screen, (x - left) / multiple,
                                              (y - top) / multiple, phase.cursor_on,
                                              phase.characters_on);
            }
            testing::ReferenceRgb got{};
            SDL_GetRGB(line[x], surface->format, &got.r, &got.g, &got.b);
            if (!(got == want)) {
                if (differing++ == 0) {
                    std::ostringstream out;
                    out << "pixel (" << x << ", " << y << ") is " << int(got.r) << "," << int(got.g)
                        << "," << int(got.b) << ", the reference " << int(want.r) << ","
                        << int(want.g) << "," << int(want.b);
                    first = out.str();
                }
            }
        }
    }
    return differing == 0 ? "" : first + " (" + std::to_string(differing) + " pixels differ)";
}

// At least this long before the next blink change, so that a frame drawn now and the
// phase read after it belong together.
constexpr Periods kSteadyPeriods = kInputClockHz / 50;

// Moves machine time on to `t`, if it is not there yet.
void move_to(HostClock& clock, Periods t) {
    const Periods now = clock.now();
    if (now < t) {
        clock.move_on(t - now);
    }
}

// Presents `screen` at a moment well inside one blink phase, and returns that phase.
BlinkPhase present_steadily(WindowHost& host, HostClock& clock, const TextScreen& screen) {
    const Periods change = next_blink_change(host.now());
    if (change - host.now() < kSteadyPeriods) {
        move_to(clock, change + kSteadyPeriods);
    }
    host.present(screen);
    return blink_phase_at(host.now());
}

// The window host on a clock of the test's: blink changes are reached by moving machine
// time on, not waited for.
class WindowHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(reference_font().loaded) << "the tests' reader could not read the font";
        WindowHostOptions options;
        options.sound = false;
        host_ = WindowHost::open(options, clock_);
    }
    BlinkPhase present_steadily(const TextScreen& screen) {
        return accessgate::present_steadily(*host_, clock_, screen);
    }

    HostClock clock_;  // outlives the host
    std::unique_ptr<WindowHost> host_;
};

TEST_F(WindowHostTest, TheGatesScreensAreTheReferencePictureDotForDot) {
    struct Case {
        const char* name;
        std::string script;
        bool cursor_visible;
    };
    const Case cases[] = {
        {"login prompt", "settings letmein q\nidle\n", true},
        {"wrong-entry notice", "settings letmein q\nidle\ntype wrong12\\r\nrun 0.1\n", false},
        {"fake crash screen",
         "settings letmein q\nidle\ntype wrong11\\r\nidle\ntype wrong22\\r\nidle\n"
         "type wrong33\\r\nidle\ntype wrong44\\r\nrun 40\n",
         false},
    };
    for (const Case& c : cases) {
        TextScreen screen;
        fill_screen(screen, simulated(c.script), c.cursor_visible);
        const BlinkPhase phase = present_steadily(screen);
        EXPECT_EQ(compare_window(host_->window(), reference_of(screen), phase), "") << c.name;
    }
}

TEST_F(WindowHostTest, EveryCodeInEveryColourPairIsTheReferencePicture) {
    // Cell n holds code n mod 256 in attribute 3n mod 128: every code and every
    // foreground on every background, none blinking.
    TextScreen screen;
    for (int n = 0; n < kScreenRows * kScreenColumns; ++n) {
        screen.move_cursor(n / kScreenColumns + 1, n % kScreenColumns + 1);
        screen.set_attribute(TextAttribute{static_cast<std::uint8_t>(n * 3 % 128)});
        screen.put_text(Text(std::string(1, static_cast<char>(n % 256))));
    }
    screen.move_cursor(1, 1);
    const BlinkPhase phase = present_steadily(screen);
    EXPECT_EQ(compare_window(host_->window(), reference_of(screen), phase), "");
}

TEST_F(WindowHostTest, CursorAndBlinkingCharactersChangeAtTheVgaRatesAndOnlyThen) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitized comparison of the window takes longer than a blink phase";
#endif
    TextScreen screen;
    screen.set_colour(16 + 15, 4);  // blinking white on red
    screen.move_cursor(12, 30);
    screen.print_text(Text("BLINK \xDB\xC4\xB3"));
    screen.set_colour(14, 1);
    screen.move_cursor(13, 30);
    screen.print_text(Text("steady"));
    screen.move_cursor(14, 31);
    screen.set_cursor_visible(true);
    const ReferenceScreen reference = reference_of(screen);

    BlinkPhase phase = present_steadily(screen);
    // The window changes only while the host waits: the comparison's own time is not
    // the shown phase's.
    Periods shown_at = host_->now();
    ASSERT_EQ(compare_window(host_->window(), reference, phase), "");
    bool saw_characters_on = phase.characters_on;
    bool saw_characters_off = !phase.characters_on;
    // Four cursor phases hold both character phases.
    for (int change = 0; change < 4; ++change) {
        const std::uint64_t frames = host_->frames_shown();
        const Periods change_at = next_blink_change(shown_at);
        move_to(clock_, change_at + kSteadyPeriods);
        host_->sleep(host_->now(), WakeOn{});
        shown_at = host_->now();
        const BlinkPhase now = blink_phase_at(shown_at);
        ASSERT_NE(now.cursor_on, phase.cursor_on)
            << "change " << change << " at " << change_at << ", now " << host_->now();
        EXPECT_EQ(host_->frames_shown(), frames + 1) << "one frame for each blink change";
        EXPECT_EQ(compare_window(host_->window(), reference, now), "") << "after change " << change;
        saw_characters_on = saw_characters_on || now.characters_on;
        saw_characters_off = saw_characters_off || !now.characters_on;
        phase = now;
    }
    EXPECT_TRUE(saw_characters_on && saw_characters_off);
}

TEST_F(WindowHostTest, AStillScreenCostsNoFrame) {
    TextScreen screen;
    screen.clear_screen();
    screen.print_text(Text("nothing blinks here"));
    host_->present(screen);
    const std::uint64_t frames = host_->frames_shown();
    host_->present(screen);
    clock_.move_on(kInputClockHz / 5);
    host_->sleep(host_->now(), WakeOn{});
    EXPECT_EQ(host_->frames_shown(), frames);
}

TEST_F(WindowHostTest, ALargerWindowShowsTheLargestWholeMultipleCentredOnBlack) {
    struct Case {
        int width;
        int height;
    };
    const TextScreen screen = [] {
        TextScreen s;
        s.set_colour(15, 1);
        s.clear_screen();
        s.print_text(Text("\xC9\xCD\xCD\xBB corner to corner"));
        s.move_cursor(25, 71);
        s.print_text(Text("row 25 end"));
        return s;
    }();
    for (const Case c : {Case{1600, 900}, Case{2200, 1250}, Case{800, 1000}}) {
        SDL_SetWindowSize(host_->window(), c.width, c.height);
        SDL_PumpEvents();
        host_->sleep(host_->now(), WakeOn{});  // takes the resize
        const BlinkPhase phase = present_steadily(screen);
        SDL_Surface* surface = SDL_GetWindowSurface(host_->window());
        ASSERT_EQ(surface->w, c.width);
        EXPECT_EQ(compare_window(host_->window(), reference_of(screen), phase), "")
            << c.width << " x " << c.height;
    }
}

void push_key(SDL_Scancode scancode, Uint16 modifiers, bool down = true) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.mod = modifiers;
    SDL_PushEvent(&event);
}

void type_key(SDL_Scancode scancode, Uint16 modifiers = KMOD_NONE) {
    push_key(scancode, modifiers, true);
    push_key(scancode, modifiers, false);
}

std::vector<KeyPress> taken_keys(WindowHost& host) {
    std::vector<KeyPress> keys;
    while (const auto key = host.take_key(host.now())) {
        keys.push_back(*key);
    }
    return keys;
}

TEST_F(WindowHostTest, SdlKeyEventsArriveAsThePcsKeysInTypingOrder) {
    struct Case {
        const char* name;
        std::vector<std::pair<SDL_Scancode, Uint16>> typed;
        std::vector<KeyPress> expected;
    };
    const Case cases[] = {
        {"a password",
         {{SDL_SCANCODE_L, KMOD_NONE},
          {SDL_SCANCODE_E, KMOD_NONE},
          {SDL_SCANCODE_T, KMOD_LSHIFT},
          {SDL_SCANCODE_1, KMOD_RSHIFT},
          {SDL_SCANCODE_RETURN, KMOD_NONE}},
         {{'l', 0x26}, {'e', 0x12}, {'T', 0x14}, {'!', 0x02}, {13, 0x1C}}},
        {"Backspace and Escape",
         {{SDL_SCANCODE_BACKSPACE, KMOD_NONE}, {SDL_SCANCODE_ESCAPE, KMOD_NONE}},
         {{8, 0x0E}, {27, 0x01}}},
        {"extended keys",
         {{SDL_SCANCODE_F1, KMOD_NONE},
          {SDL_SCANCODE_UP, KMOD_NONE},
          {SDL_SCANCODE_LEFT, KMOD_LSHIFT},
          {SDL_SCANCODE_F12, KMOD_NONE}},
         {{0, 59}, {0, 72}, {0, 75}, {0, 134}}},
        {"Ctrl-C and the exit key",
         {{SDL_SCANCODE_C, KMOD_LCTRL}, {SDL_SCANCODE_Q, KMOD_NONE}},
         {{3, 0x2E}, {'q', 0x10}}},
        {"shift keys alone give nothing", {{SDL_SCANCODE_LSHIFT, KMOD_LSHIFT}}, {}},
    };
    for (const Case& c : cases) {
        for (const auto& [scancode, modifiers] : c.typed) {
            type_key(scancode, modifiers);
        }
        EXPECT_EQ(taken_keys(*host_), c.expected) << c.name;
    }
}

TEST_F(WindowHostTest, AltWithKeypadDigitsGivesThatCharacterWhenAltIsLetGo) {
    push_key(SDL_SCANCODE_LALT, KMOD_LALT);
    type_key(SDL_SCANCODE_KP_2, KMOD_LALT);
    type_key(SDL_SCANCODE_KP_1, KMOD_LALT);
    type_key(SDL_SCANCODE_KP_9, KMOD_LALT);
    EXPECT_TRUE(taken_keys(*host_).empty());
    push_key(SDL_SCANCODE_LALT, KMOD_NONE, false);
    EXPECT_EQ(taken_keys(*host_), (std::vector<KeyPress>{{219, 0}}));
}

std::string demo_password_hash() {
    std::ifstream file(std::string(ACCESSGATE_SOURCE_DIR) + "/examples/demo-settings.toml");
    std::stringstream text;
    text << file.rdbuf();
    return parse_settings(text.str(), "demo-settings.toml").password_hash;
}

int run_gate(WindowHost& host) {
    Machine machine(host, GateSettings{std::make_unique<PasswordVerifier>(demo_password_hash()),
                                       static_cast<std::uint8_t>('q')});
    return run_program(machine);
}

void type_text(const std::string& text) {
    for (char c : text) {
        type_key(static_cast<SDL_Scancode>(SDL_SCANCODE_A + (c - 'a')));
    }
}

TEST_F(WindowHostTest, TheGateTakesItsPasswordAndRefusesToBeClosed) {
    // Requests to close the window before and between the keys: none of them ends it.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    close.window.windowID = SDL_GetWindowID(host_->window());
    SDL_PushEvent(&close);
    // An entry cleared by Escape, then "letmeix" with its last letter taken back by the
    // grey Left arrow and "n" typed: the right password.
    type_text("abc");
    type_key(SDL_SCANCODE_ESCAPE);
    type_text("letmeix");
    SDL_PushEvent(&quit);
    type_key(SDL_SCANCODE_LEFT);
    type_text("n");
    type_key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(run_gate(*host_), exit_status::kGranted);
    EXPECT_EQ(host_->take_key(host_->now()), std::nullopt)
        << "the gate ended before it took every key";
}

TEST_F(WindowHostTest, SignalsEndTheGateWithTheTerminalHostsStatusesAndStopsAreIgnored) {
    // A stop request is no way out either: the gate goes on and takes the password.
    kill(getpid(), SIGTSTP);
    type_text("letmein");
    type_key(SDL_SCANCODE_RETURN);
    EXPECT_EQ(run_gate(*host_), exit_status::kGranted);

    WindowHostOptions options;
    options.sound = false;
    host_.reset();
    host_ = WindowHost::open(options);
    kill(getpid(), SIGTERM);
    EXPECT_EQ(run_gate(*host_), 128 + SIGTERM);
}

}  // namespace
}  // namespace accessgate
