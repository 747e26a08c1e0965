// The Linux console's speaker: what KIOCSOUND is given for each speaker change, and the
// palette the console is given, in its own colour order.
#include <gtest/gtest.h>

#include "linux_console/console_palette.h"
#include "linux_console/console_speaker.h"

namespace accessgate {
namespace {

TEST(ConsoleSpeaker, DivisorForEachChange) {
    struct Case {
        bool on;
        std::uint16_t divisor;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {true, 1492, 1492},  // the beep
        {true, 37, 37},      // the highest pitch that sounds
        {true, 36, 0},       // the silence divisor: off
        {true, 0, 0},        // 0 too would be silence on the PC
        {false, 1492, 0},    // speaker off whatever the pitch
        {true, 65535, 65535},
    };
    for (const Case& c : cases) {
        SpeakerChange change;
        change.on = c.on;
        change.divisor = c.divisor;
        EXPECT_EQ(ConsoleSpeaker::console_divisor(change), c.expected)
            << "on " << c.on << " divisor " << c.divisor;
    }
}

TEST(ConsolePalette, AnsiEntriesGetThePcColours) {
    const std::string bytes = vga_palette_bytes();
    // Entry 1 of the console is red (PC colour 4), entry 4 blue (PC 1), entry 3 brown
    // (PC 6, not the dark yellow AAAA00), entry 6 cyan (PC 3); the bright ones likewise.
    for (const char* entry : {"\x1b]P0000000", "\x1b]P1AA0000",
                              "\x1b]P2"
                              "00AA00",
                              "\x1b]P3AA5500",
                              "\x1b]P4"
                              "0000AA",
                              "\x1b]P5AA00AA",
                              "\x1b]P6"
                              "00AAAA",
                              "\x1b]P7AAAAAA", "\x1b]P8555555", "\x1b]P9FF5555", "\x1b]PC5555FF",
                              "\x1b]PBFFFF55", "\x1b]PE55FFFF", "\x1b]PFFFFFFF"}) {
        EXPECT_NE(bytes.find(entry), std::string::npos) << entry + 1;
    }
    EXPECT_EQ(bytes.size(), 16u * 10u);
    EXPECT_EQ(palette_reset_bytes(), "\x1b]R");
}

}  // namespace
}  // namespace accessgate
