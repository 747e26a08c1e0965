// The terminal's keyboard on a pipe: keys stamped with their arrival, read a byte at a
// time, the end of input, an escape sequence's deadline in machine time.
#include "terminal/terminal_keyboard.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string_view>

namespace accessgate {
namespace {

const KeyPress kA{'a', 30};
const KeyPress kB{'b', 48};

class KeyboardOnPipe : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(pipe2(fds_, O_NONBLOCK | O_CLOEXEC), 0);
        keyboard_.emplace(fds_[0], std::vector<KeySequence>{}, clock_);
    }
    void TearDown() override {
        keyboard_.reset();
        close(fds_[0]);
        if (fds_[1] >= 0) {
            close(fds_[1]);
        }
    }
    void type(std::string_view bytes) {
        ASSERT_EQ(write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    void hang_up() {
        close(fds_[1]);
        fds_[1] = -1;
    }
    // How many bytes are left in the pipe, unread by the keyboard.
    std::size_t waiting() const {
        int n = 0;
        ioctl(fds_[0], FIONREAD, &n);
        return static_cast<std::size_t>(n);
    }
    // What is left in the pipe, unread by the keyboard.
    std::string unread() {
        std::string left;
        char buffer[256];
        ssize_t n = 0;
        while ((n = read(fds_[0], buffer, sizeof buffer)) > 0) {
            left.append(buffer, static_cast<std::size_t>(n));
        }
        return left;
    }

    int fds_[2] = {-1, -1};
    // Machine time a second in already, so that a time before the first look exists.
    HostClock clock_{HostClock::monotonic_now_ns() - 1'000'000'000};
    std::optional<TerminalKeyboard> keyboard_;
};

TEST_F(KeyboardOnPipe, KeysCarryTheirArrivalAndWaitForAPassOfThatTime) {
    type("ab");
    keyboard_->read_all(5000);
    EXPECT_EQ(keyboard_->next_key_at(), Periods{5000});
    EXPECT_EQ(keyboard_->take(4999), std::nullopt) << "a pass from before they arrived";
    EXPECT_EQ(keyboard_->take(5000), kA);
    // Both keys were read in one go at 5000, so 'b' counts as arriving kKeySpacing later and a
    // second take at 5000 finds nothing due.
    EXPECT_EQ(keyboard_->take(5000), std::nullopt) << "read at once, it counts a key later";
    EXPECT_EQ(keyboard_->next_key_at(), Periods{5000 + kKeySpacing});
    EXPECT_EQ(keyboard_->take(5000 + kKeySpacing), kB);
    EXPECT_EQ(keyboard_->take(kNever), std::nullopt);
    EXPECT_EQ(keyboard_->next_key_at(), std::nullopt);
}

TEST_F(KeyboardOnPipe, TakingReadsOneKeyAndLeavesTheRestInTheTerminal) {
    type("ab");
    EXPECT_EQ(keyboard_->take(kNever), kA);
    EXPECT_EQ(unread(), "b") << "the next program may read what this one did not take";
}

TEST_F(KeyboardOnPipe, AFullTypeAheadLeavesTheRestInTheTerminalUntilAKeyIsTaken) {
    const std::string typed = "abcdefghijklmnopqrst";  // more than the type-ahead holds
    type(typed);
    keyboard_->read_all(0);
    EXPECT_TRUE(keyboard_->full());
    const std::string left = unread();
    EXPECT_EQ(left, typed.substr(kTypeAheadKeys)) << "in the terminal, in order";
    // unread() emptied the pipe, so the rest is put back for the next read_all(). That read has
    // room for one key, which leaves everything but the first character of left.
    type(left);
    EXPECT_EQ(keyboard_->take(kNever), kA);
    EXPECT_FALSE(keyboard_->full());
    keyboard_->read_all(0);
    EXPECT_TRUE(keyboard_->full()) << "one more read into the room the key left";
    EXPECT_EQ(unread(), left.substr(1));
}

// Bytes that make no key are dropped as they are read, and read no faster than keys:
// a burst, then a key's worth of bytes in each key's time, whatever they decode to.
// The host clock runs on meanwhile, and the counts allow what its time allows.
TEST_F(KeyboardOnPipe, BytesThatMakeNoKeyAreReadAtTheKeysPace) {
    // The bytes the allowance gains while `read` runs, one more for the rounding.
    const auto gained_while = [this](auto read) {
        const Periods before = clock_.now();
        read();
        return static_cast<std::size_t>((clock_.now() - before) / (kKeySpacing / kReadBytesPerKey) +
                                        1);
    };
    const std::string junk_ff(300, '\xff');
    std::string junk_unmapped;
    for (int i = 0; i < 100; ++i) {
        junk_unmapped += "\xe4\xb8\x80";  // U+4E00, which has no glyph
    }
    for (const std::string& junk : {junk_ff, junk_unmapped}) {
        SCOPED_TRACE(junk.substr(0, 3));
        clock_.move_on(kInputClockHz);  // the allowance whole again
        type(junk + "a");
        std::optional<KeyPress> key;
        std::size_t slack = gained_while([&] { key = keyboard_->take(kNever); });
        EXPECT_EQ(key, std::nullopt) << "the burst spent, no key";
        const std::size_t read = junk.size() + 1 - waiting();
        EXPECT_GE(read, kReadBurstBytes);
        EXPECT_LE(read, kReadBurstBytes + slack);
        EXPECT_FALSE(keyboard_->reading());

        const std::optional<Periods> resumes = keyboard_->reading_resumes_at();
        ASSERT_TRUE(resumes);
        EXPECT_LE(*resumes, clock_.now() + 2 * kKeySpacing) << "about a key's time on";
        clock_.move_on(*resumes - clock_.now());
        EXPECT_TRUE(keyboard_->reading());
        slack = gained_while([&] { keyboard_->read_all(0); });
        const std::size_t more = junk.size() + 1 - waiting() - read;
        EXPECT_GE(more, kReadBytesPerKey) << "a key's worth of bytes in a key's time";
        EXPECT_LE(more, kReadBytesPerKey + slack);

        // The rest is read as the allowance comes back, and what follows is a key.
        for (int step = 0; step < 10 && !key; ++step) {
            clock_.move_on(kInputClockHz);
            key = keyboard_->take(kNever);
        }
        EXPECT_EQ(key, kA);
        EXPECT_EQ(waiting(), 0U);
    }
}

TEST_F(KeyboardOnPipe, KeysOfLongSequencesFillTheTypeAheadAtOnce) {
    std::string typed;
    for (std::size_t i = 0; i <= kTypeAheadKeys; ++i) {
        typed += "\x1b[1;5A";  // Ctrl-Up, 6 bytes
    }
    type(typed);
    keyboard_->read_all(0);
    EXPECT_TRUE(keyboard_->full()) << "the allowance holds a full type-ahead of such keys";
    EXPECT_EQ(unread(), "\x1b[1;5A");
}

TEST_F(KeyboardOnPipe, WhatIsReadAfterALookFoundNothingArrivedAfterThatLook) {
    EXPECT_EQ(keyboard_->take(kNever), std::nullopt);  // looks, finds nothing
    const Periods looked = clock_.now();
    EXPECT_TRUE(keyboard_->nothing_due_by(0)) << "a late pass from before the look";
    type("a");
    keyboard_->read_all_since_seen_empty();
    EXPECT_FALSE(keyboard_->nothing_due_by(0));
    EXPECT_EQ(keyboard_->take(0), std::nullopt);
    // The exact arrival is unknown, but it is after the look, so a pass at 0 gets nothing and one
    // a second after the look gets the key.
    EXPECT_EQ(keyboard_->take(looked + kInputClockHz), kA);
}

TEST_F(KeyboardOnPipe, AHangUpGivesTheKeysTypedAndThenIsExhausted) {
    type("a\x1b");
    hang_up();
    keyboard_->read_all(0);
    // The end has been read, yet two keys are still held. The keyboard is exhausted only when
    // those are taken too.
    EXPECT_TRUE(keyboard_->ended());
    EXPECT_FALSE(keyboard_->exhausted());
    EXPECT_EQ(keyboard_->take(kNever), kA);
    EXPECT_EQ(keyboard_->take(kNever), (KeyPress{27, scan_code::kEscape}))
        << "a lone Escape at the end is decoded as it stands";
    EXPECT_EQ(keyboard_->take(kNever), std::nullopt);
    EXPECT_TRUE(keyboard_->exhausted());
}

TEST_F(KeyboardOnPipe, AnUnfinishedSequenceIsDueItsPauseAfterItsLastByte) {
    EXPECT_EQ(keyboard_->sequence_deadline(), std::nullopt);
    const Periods before = clock_.now();
    type("\x1b");
    EXPECT_EQ(keyboard_->take(kNever), std::nullopt) << "Escape or the start of a sequence";
    const Periods after = clock_.now();
    const Periods pause = kEscapeTimeoutMs * kInputClockHz / 1000;
    ASSERT_TRUE(keyboard_->sequence_deadline());
    // The byte was read at some moment between before and after, so the deadline is checked
    // against both ends, with one period of slack at the top.
    EXPECT_GE(*keyboard_->sequence_deadline(), before + pause);
    EXPECT_LE(*keyboard_->sequence_deadline(), after + pause + 1);
}

}  // namespace
}  // namespace accessgate
