// The terminal as the accessgate command found it: taken raw with the bytes that were
// waiting counted, its record across the exec, and the checks that keep a record made
// up by anyone else from setting the terminal to anything but the user's own settings.
#include "terminal/terminal_found.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <string>

#include "terminal/tty_mode.h"

namespace accessgate {
namespace {

// A pseudo-terminal in its cooked start-up settings.
struct Pty {
    Pty() { EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0); }
    ~Pty() {
        close(master);
        close(slave);
    }
    int master = -1;
    int slave = -1;
};

std::string encoded(const TerminalFound& found) {
    char text[kTerminalFoundTextSize];
    EXPECT_TRUE(encode_terminal_found(found, text, sizeof text));
    return text;
}

TEST(TerminalFound, TakenRawWithTheWaitingBytesCountedAndItsRecordReadBack) {
    Pty pty;
    termios cooked{};
    ASSERT_EQ(tcgetattr(pty.slave, &cooked), 0);
    ASSERT_EQ(write(pty.master, "let\r", 4), 4);  // typed before the take: "let\n" now
    // The terminal's line editing has the whole line once it can be read.
    pollfd line{pty.slave, POLLIN, 0};
    ASSERT_EQ(poll(&line, 1, 5000), 1);

    const auto found = take_terminal_found(pty.slave);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->queued_bytes, 4u);
    EXPECT_EQ(found->settings.c_lflag, cooked.c_lflag);
    termios now{};
    ASSERT_EQ(tcgetattr(pty.slave, &now), 0);
    EXPECT_EQ(now.c_lflag & (ISIG | ECHO | ICANON), 0u);
    EXPECT_EQ(now.c_iflag & ICRNL, 0u);

    const auto read_back = decode_terminal_found(encoded(*found).c_str());
    ASSERT_TRUE(read_back.has_value());
    EXPECT_EQ(read_back->device, found->device);
    EXPECT_EQ(read_back->queued_bytes, 4u);
    EXPECT_EQ(encoded(*read_back), encoded(*found));
    EXPECT_TRUE(still_as_taken(pty.slave, *read_back));

    // The Enter that the user's settings made a line feed is an Enter again.
    char typed[4];
    ASSERT_EQ(read(pty.slave, typed, 4), 4);
    EXPECT_EQ(typed[3], '\n');
    EXPECT_EQ(as_typed(static_cast<unsigned char>(typed[3]), read_back->settings), '\r');
}

TEST(TerminalFound, ARecordThatDoesNotFitTheTerminalAsItStandsIsNotBelieved) {
    Pty pty;
    Pty other;
    const auto found = take_terminal_found(pty.slave);
    ASSERT_TRUE(found.has_value());
    // Another terminal, though raw in the same way.
    ASSERT_TRUE(take_terminal_found(other.slave).has_value());
    EXPECT_FALSE(still_as_taken(other.slave, *found));
    // The settings a record could put back differ from the present ones by more than
    // the take: a cooked terminal, or one whose characters were changed since.
    TerminalFound changed = *found;
    changed.settings.c_cc[VINTR] = 0x18;
    EXPECT_FALSE(still_as_taken(pty.slave, changed));
    ASSERT_EQ(tcsetattr(pty.slave, TCSANOW, &found->settings), 0);
    EXPECT_FALSE(still_as_taken(pty.slave, *found));
    // Not a terminal at all.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    EXPECT_FALSE(take_terminal_found(fds[0]).has_value());
    EXPECT_FALSE(still_as_taken(fds[0], *found));
    close(fds[0]);
    close(fds[1]);
}

TEST(TerminalFound, OnlyTheExactTextIsARecord) {
    Pty pty;
    const auto found = take_terminal_found(pty.slave);
    ASSERT_TRUE(found.has_value());
    const std::string good = encoded(*found);
    const std::size_t first_cc = [&] {
        std::size_t at = 0;
        for (int i = 0; i < 8; ++i) {
            at = good.find(':', at + 1);
        }
        return at + 1;
    }();
    const std::string cases[] = {
        "",
        "1",
        "2" + good.substr(1),             // another version
        good + ":0",                      // a field too many
        good.substr(0, good.rfind(':')),  // a field too few
        good + " ",                       // trailing text
        good.substr(0, first_cc) + "100" + good.substr(good.find(':', first_cc)),  // > cc_t
        good.substr(0, 2) + "-" + good.substr(2),                                  // a sign
        good.substr(0, 2) + " " + good.substr(2),                                  // a blank
        good.substr(0, 2) + "0x" + good.substr(2),                                 // a prefix
        good.substr(0, 2) + "00000000000000000" + good.substr(2),                  // 17 digits
        good.substr(0, 2) + "::" + good.substr(3),                                 // an empty field
    };
    for (const std::string& text : cases) {
        EXPECT_FALSE(decode_terminal_found(text.c_str()).has_value()) << text;
    }
    EXPECT_FALSE(decode_terminal_found(nullptr).has_value());
    EXPECT_TRUE(decode_terminal_found(good.c_str()).has_value());
}

TEST(TerminalFound, ALineFeedIsAnEnterOnlyWhereTheSettingsMadeOneOfIt) {
    struct Case {
        tcflag_t iflag;
        unsigned char byte;
        unsigned char typed;
    };
    const Case cases[] = {
        {ICRNL, '\n', '\r'}, {ICRNL, 'a', 'a'},           {ICRNL, '\r', '\r'},
        {0, '\n', '\n'},     {ICRNL | IGNCR, '\n', '\n'}, {ICRNL | INLCR, '\n', '\n'},
    };
    for (const Case& c : cases) {
        termios settings{};
        settings.c_iflag = c.iflag;
        EXPECT_EQ(as_typed(c.byte, settings), c.typed) << std::hex << c.iflag << ' ' << +c.byte;
    }
}

}  // namespace
}  // namespace accessgate
