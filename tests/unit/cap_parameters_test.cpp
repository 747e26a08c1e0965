// The check that a terminfo capability takes only the numbers the gate passes it: what
// real entries hold passes, and every way a string can ask for a string parameter, or a
// parameter that is not passed, is refused before tiparm could read it.
#include "terminal/cap_parameters.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "terminal/terminal_caps.h"
#include "terminal/terminfo.h"

namespace accessgate {
namespace {

TEST(CapParameters, NumbersTakenAsTheyArePassedPassAndStringsOrMoreDoNot) {
    struct Case {
        std::string_view cap;
        int count;
        bool numbers_only;
    };
    const Case cases[] = {
        // As real entries have them (xterm-256color, linux, vt100, a termcap form).
        {"\x1b[%i%p1%d;%p2%dH", 2, true},
        {"\x1b[%i%p1%d;%p2%dr", 2, true},
        {"%p1%c\x1b[%p2%{1}%-%db", 2, true},
        {"\x1b[%?%p1%{8}%<%t3%p1%d%e%p1%{16}%<%t9%p1%{8}%-%d%e38;5;%p1%d%;m", 1, true},
        {"\x1b[%p1%dX$<5>", 1, true},
        {"\x1b=%p1%' '%+%c%p2%' '%+%c", 2, true},
        {"%p1%Pa%ga%:-3d%%", 1, true},
        {"\x1b[%d;%dH", 2, true},
        {"", 2, true},
        // A string where a number is passed.
        {"\x1b[%p1%sH", 2, false},
        {"\x1b[%p1%:-10sH", 2, false},
        {"\x1b[%p1%10.3sH", 2, false},
        {"\x1b[%p1%lH", 1, false},
        {"\x1b[%sH", 2, false},
        // A parameter that is not passed, or a broken one.
        {"\x1b[%p3%dH", 2, false},
        {"\x1b[%p9%d", 1, false},
        {"\x1b[%p0%d", 1, false},
        {"\x1b[%p", 1, false},
        {"\x1b[%d;%d;%dH", 2, false},
        // A string hidden where the library reads on: a constant is digits alone, and
        // the one character after them is passed over, so the rest are operations.
        {"\x1b[%{1%%p1%s}%i%p1%d;%p2%dH", 2, false},
        {"\x1b[3%{9%%p1%s}%p1%dm", 1, false},
        {"\x1b[%{0%%p2%l}%i%p1%d;%p2%dr", 2, false},
        {"\x1b[%p1%d%{1%%p1%sG", 1, false},
        {"\x1b[%{%p1%s}%p1%dG", 1, false},
        {"\x1b[%p1%{12345678901}%+%dG", 1, false},
        {"\x1b[%p1%{10}%+%dG", 1, true},
        // Forms whose extent the library could read otherwise: refused, not guessed.
        {"\x1b[%p1%'a%p1%sG", 1, false},
        {"\x1b[%p1%Pa%P%p1%s", 1, false},
        {"\x1b[%p1%g1%d", 1, false},
        {"\x1b[%p1%5p1%d", 1, false},
        {"\x1b[%p1%:+d", 1, false},
        {"\x1b[%p1%..3d", 1, false},
        {"\x1b[%p1%1000d", 1, false},
        {"\x1b[%p1%:-#3.2x", 1, true},
        {"\x1b[%p1%z%d", 1, false},
        {"\x1b[%p1%d%", 1, false},
        {std::string_view("\x1b[%p1%d\0%p1%s", 13), 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(takes_numbers_only(c.cap, c.count), c.numbers_only)
            << testing::PrintToString(std::string(c.cap)) << " with " << c.count;
    }
}

TEST(CapParameters, TheTerminalsOfTheTestsPassTheCheck) {
    for (const char* term : {"xterm", "xterm-256color", "linux", "vt100", "tmux-256color", "screen",
                             "rxvt-unicode-256color"}) {
        EXPECT_NO_THROW(load_terminal_caps(term)) << term;
    }
}

// The check refuses what it cannot prove, so it must not refuse what real entries hold:
// every entry installed here passes it.
TEST(CapParameters, EveryInstalledEntryPassesTheCheck) {
    for (const char* root : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
        std::error_code error;
        for (const auto& file : std::filesystem::recursive_directory_iterator(root, error)) {
            const std::string term = file.path().filename().string();
            if (file.is_regular_file() && TerminfoEntry::load(term)) {
                EXPECT_NO_THROW(load_terminal_caps(term)) << term;
            }
        }
    }
}

}  // namespace
}  // namespace accessgate
