// Which frames reach the display, and when: nothing before the program has drawn,
// every screen the program drew before a clear shown for a frame, and none of it
// moving the program's own time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/machine_time.h"
#include "sim_run.h"
#include "text_screen/waiter.h"

namespace accessgate {
namespace {

// One presented frame as the simulator's --frames file holds it: the code page 437
// codes of its cells, row by row.
struct Frame {
    Periods at = 0;
    std::vector<std::string> rows;

    std::string at_cell(int row, int column, int length) const {
        return rows[row - 1].substr(column - 1, length);
    }
};

std::vector<Frame> presented_frames(const std::string& script) {
    // One file per test and process: ctest runs the tests of this file side by side, and
    // other checkouts' test runs share the folder.
    const std::string path = (std::filesystem::path(::testing::TempDir()) /
                              (std::string("presentation-frames-") +
                               ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                               "-" + std::to_string(getpid()) + ".txt"))
                                 .string();
    const testing::SimRun run =
        testing::simulate(script, SimOptions{.frames_file = path, .wav_file = std::nullopt});
    EXPECT_EQ(run.runner_status, 0) << run.output;
    std::vector<Frame> frames;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        if (line.starts_with("frame ")) {
            frames.push_back(Frame{std::stoll(line.substr(6)), {}});
            continue;
        }
        std::string codes;
        for (std::size_t i = 0; i + 4 <= line.size(); i += 4) {
            codes += static_cast<char>(std::stoi(line.substr(i, 2), nullptr, 16));
        }
        frames.back().rows.push_back(codes);
    }
    std::filesystem::remove(path);
    return frames;
}

const std::string kFullRow(80, '\xDB');
const char* const kPreamble = "settings letmein q\ndate 2024-01-05 09:05:03.00\n";

TEST(PresentationOrder, TheFirstFrameIsTheDrawnLogin) {
    const std::vector<Frame> frames = presented_frames(std::string(kPreamble) + "idle\n");
    ASSERT_FALSE(frames.empty());
    EXPECT_EQ(frames[0].rows[0], kFullRow) << "the first frame is not the framed login";
    EXPECT_EQ(frames[0].at_cell(10, 25, 16), "ENTER PASSWORD? ");
}

TEST(PresentationOrder, TheFrameDrawnOverTheFloodIsShownForOneFrameBeforeTheClear) {
    std::string script = std::string(kPreamble) + "idle\n";
    for (int i = 0; i < 3; ++i) {
        script += "type wrong" + std::to_string(i) + "\\r\nidle\n";
    }
    const std::vector<Frame> frames = presented_frames(script + "type wrong3\\r\nrun 5\n");

    // The flood and the taunt inside the frame, then the cleared and framed warning.
    const auto over_flood = [](const Frame& f) {
        return f.rows[0] == kFullRow && f.rows[24] == kFullRow &&
               f.at_cell(2, 2, 16) == "ACCESS DENIED!!!" &&
               f.at_cell(23, 20, 42) == "AH AH AH, YOU DIDN'T SAY THE MAGIC WORD!!!";
    };
    std::size_t shown = frames.size();
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (over_flood(frames[i])) {
            shown = i;
            break;
        }
    }
    ASSERT_LT(shown + 1, frames.size()) << "the frame over the flood was never presented";
    const Frame& next = frames[shown + 1];
    EXPECT_EQ(next.at_cell(2, 2, 16), std::string(16, ' ')) << "the clear is not the next frame";
    EXPECT_GE(next.at - frames[shown].at, kFramePeriods) << "shown for less than a frame";
}

// The frame held before a clear costs the program no time: from the fourth Enter the
// flood, the pauses and the countdown's tones take 15,031,337 periods to the first text
// of the fake crash screen, whatever the display holds on the way.
TEST(PresentationOrder, HeldFramesMoveNoMachineTime) {
    std::string script = std::string(kPreamble) + "idle\n";
    for (int i = 0; i < 3; ++i) {
        script += "type wrong" + std::to_string(i) + "\\r\nidle\n";
    }
    const std::vector<Frame> frames = presented_frames(script + "type wrong3\\r\nrun 16\n");

    // The fourth Enter is typed as the editor starts to wait, with an empty entry shown.
    const std::string empty_entry = "ENTER PASSWORD? " + std::string(16, ' ');
    const auto flood = [](const Frame& f) { return f.at_cell(1, 2, 16) == "ACCESS DENIED!!!"; };
    const auto crash = [](const Frame& f) {
        for (const std::string& row : f.rows) {
            if (row.find("*#7$H*h@#(BU&>") != std::string::npos) {
                return true;
            }
        }
        return false;
    };
    std::optional<Periods> enter_at;
    std::optional<Periods> crash_at;
    for (const Frame& f : frames) {
        if (!crash_at && crash(f)) {
            crash_at = f.at;
        }
        if (!crash_at && !flood(f) && f.at_cell(10, 25, 32) == empty_entry) {
            enter_at = f.at;
        }
    }
    ASSERT_TRUE(enter_at && crash_at) << "no prompt or no fake crash screen in the frames";
    EXPECT_EQ(*crash_at - *enter_at, 15'031'337);
}

// The clock is read as the granted screen's lines are printed, at the Enter's own time
// (one clock tick after the start, 5.49 hundredths), not a held frame later; the
// time shown is rounded to the nearest second.
TEST(PresentationOrder, TheGrantedTimeIsReadAtTheEnter) {
    struct Case {
        const char* start;
        const char* shown;
    };
    for (const Case c : {Case{"09:05:03.44", "09:05:03"}, Case{"09:05:03.45", "09:05:04"}}) {
        const testing::SimRun run =
            testing::simulate(std::string("settings letmein q\ndate 2024-01-05 ") + c.start +
                              "\nidle\ntype letmein\\r\nrun 0.5\nscreen\n");
        ASSERT_EQ(run.screens.size(), 1u) << run.output;
        EXPECT_EQ(run.screens[0].at(7, 18, 8), c.shown) << "start " << c.start;
    }
}

}  // namespace
}  // namespace accessgate
