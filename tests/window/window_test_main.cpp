// The window host's tests with the real SDL library: its dummy video driver (windows
// in memory, no display needed) unless SDL_VIDEODRIVER names another, and no sound.
// Skipped (exit code 77) when the console font is not installed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "os/signals.h"
#include "window/vga_font.h"

int main(int argc, char** argv) {
    // As the program does: before any thread, so that the host's signals reach its relay,
    // and no stop signal can halt it.
    accessgate::ignore_stop_signals();
    accessgate::block_host_signals();
    if (access(accessgate::kDefaultConsoleFont, R_OK) != 0) {
        std::printf("SKIP: the console font %s is missing (Debian package console-data)\n",
                    accessgate::kDefaultConsoleFont);
        return 77;
    }
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
