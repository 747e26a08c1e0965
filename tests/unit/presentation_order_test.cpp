// Which frames reach the display, and when: nothing before the program has drawn,
// and every screen the program drew before a clear shown for a frame.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/waiter.h"
#include "machine/machine_time.h"
#include "sim_run.h"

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

}  // namespace
}  // namespace accessgate
