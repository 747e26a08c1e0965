// Whole runs of the gate on the simulated machine, checked by their screens, tones
// and exit statuses.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/machine_time.h"
#include "sim_run.h"

namespace accessgate {
namespace {

using testing::SimRun;
using testing::SimScreen;
using testing::simulate;

// Screens are compared as bytes of the PC's code page, where 0xDB is the full block, not as UTF-8.
const std::string kFullRow(80, '\xDB');

// The start of each script: the password is letmein, the exit key is q, and the fixed clock makes
// the date and time on the granted screen predictable.
const char* const kPreamble =
    "settings letmein q\n"
    "date 2024-01-05 09:05:03.00\n";

// Checks the frame of full blocks on rows 1 and 25 and columns 1 and 80.
void expect_frame(const SimScreen& s, const std::string& context) {
    // rows counts from 0, while at() takes a row and a column counted from 1 and then a length, so
    // rows[24] and at(25, 1, 80) are the same cells.
    EXPECT_EQ(s.rows[0], kFullRow) << context;
    EXPECT_EQ(s.rows[24], kFullRow) << context;
    for (int row = 2; row <= 24; ++row) {
        EXPECT_EQ(s.at(row, 1, 1), "\xDB") << context << " row " << row;
        EXPECT_EQ(s.at(row, 80, 1), "\xDB") << context << " row " << row;
    }
}

// Script lines for n wrong passwords, wrong0, wrong1 and so on; 0 gives an empty string. The idle
// after each one lets the notice and its beep pass, so that the next entry is typed at a waiting
// prompt. The doubled backslash leaves \r for the script's reader, which types it as Enter.
std::string wrong_entries(int n) {
    std::string script;
    for (int i = 0; i < n; ++i) {
        script += "type wrong" + std::to_string(i) + "\\r\nidle\n";
    }
    return script;
}

TEST(GateScenario, FirstScreenIsTheFrameAndThePrompt) {
    const SimRun run =
        simulate(std::string(kPreamble) + "idle\nscreen\nattrs\ntype abc\nidle\nscreen\n");
    ASSERT_EQ(run.screens.size(), 2u) << run.output;
    expect_frame(run.screens[0], "first screen");
    EXPECT_EQ(run.screens[0].at(10, 25, 16), "ENTER PASSWORD? ");
    // The prompt's 16 characters start at column 25, so the entry begins at column 25 + 16 = 41.
    EXPECT_EQ(run.screens[0].cursor, "10 41");
    // The fourth cell is checked as well, to show that three keys gave three stars and no more.
    EXPECT_EQ(run.screens[1].at(10, 41, 4), "*** ");
    // The frame in blue on black, the prompt in light grey.
    auto repeated = [](const std::string& hex, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) {
            out += hex;
        }
        return out;
    };
    const std::string blue_row = repeated("01", 80);
    // The attribute dump has a line for each row and two digits for each cell. Column 1 is part of
    // the frame on every row, so all 25 lines start with 01.
    const auto rows = run.lines_starting("01");
    ASSERT_EQ(rows.size(), 25u) << run.output;
    EXPECT_EQ(rows[0], blue_row);
    EXPECT_EQ(rows[24], blue_row);
    // Row 10 is rows[9]. Column 25 starts at digit (25 - 1) * 2 = 48, and 16 cells take 32 digits.
    EXPECT_EQ(rows[9].substr(48, 32), repeated("07", 16)) << "the prompt in light grey";
    EXPECT_EQ(run.lines.back(), "still running");
}

// The parameter is the number of wrong entries typed before the right one.
class GrantedAfterWrongEntries : public ::testing::TestWithParam<int> {};

TEST_P(GrantedAfterWrongEntries, ShowsDateAndTimeThenBlanksInBlackAndExitsZero) {
    const int wrong = GetParam();
    const SimRun run = simulate(std::string(kPreamble) + "idle\n" + wrong_entries(wrong) +
                                "type letmein\\r\nrun 1\nscreen\nrun 2\nscreen\nattrs\n");
    // The first screen is taken 1 s after the password, within the pause of 2 s, and the second
    // after 3 s, when the program has blanked the screen and ended.
    ASSERT_EQ(run.screens.size(), 2u) << run.output;
    const SimScreen& granted = run.screens[0];
    expect_frame(granted, "granted");
    EXPECT_EQ(granted.at(3, 3, 16), "PASSWORD CORRECT");
    EXPECT_EQ(granted.at(4, 3, 14), "Access Granted");
    // The date set as 2024-01-05 is shown with the month first.
    EXPECT_EQ(granted.at(6, 3, 25), "Current Date:  01-05-2024");
    EXPECT_EQ(granted.at(7, 3, 15), "Current Time:  ");
    // The label's 15 characters start at column 3, so the time starts at column 18. Its seconds
    // are not compared, since they depend on how long the wrong entries took. From 09:05:03 there
    // are 57 s left before the minute would change.
    const std::string time = granted.at(7, 18, 8);
    EXPECT_EQ(time.substr(0, 6), "09:05:") << time;
    EXPECT_EQ(time[2], ':');
    EXPECT_EQ(granted.at(11, 3, 19), std::string(19, ' ')) << "the notice vanished with the clear";

    const SimScreen& end = run.screens[1];
    for (int row = 1; row <= 25; ++row) {
        EXPECT_TRUE(end.row_blank(row)) << row;
    }
    EXPECT_EQ(end.cursor, "1 1");
    // Blank characters alone would not prove the colour. 80 cells of attribute 00, black on black,
    // give 160 zeros, and all 25 rows must have them.
    const auto black = run.lines_starting(std::string(160, '0'));
    EXPECT_EQ(black.size(), 25u);
    EXPECT_EQ(run.lines.back(), "exit 0");
}

// 3 is the highest count that still leaves a try for the right password, because the fourth wrong
// entry locks out.
INSTANTIATE_TEST_SUITE_P(Gate, GrantedAfterWrongEntries, ::testing::Values(0, 1, 2, 3));

TEST(GateScenario, GrantedScreenHoldsFortyLoopsWithTheClockReadOnce) {
    // Two seconds of pause: the time shown does not tick.
    const SimRun run =
        simulate(std::string(kPreamble) +
                 "idle\ntype letmein\\r\nrun 0.2\nscreen\nrun 1.5\nscreen\nrun 0.5\nscreen\n");
    // The screens fall 0.2 s, 1.7 s and 2.2 s after the password.
    ASSERT_EQ(run.screens.size(), 3u) << run.output;
    // The 1.5 s between these two screens must cross a full second, so a clock read again in each
    // loop would show here as a different time.
    EXPECT_EQ(run.screens[0].at(7, 18, 8), run.screens[1].at(7, 18, 8));
    EXPECT_EQ(run.screens[1].cursor, "2 1") << "the pause leaves the cursor on row 2";
    EXPECT_TRUE(run.screens[2].row_blank(7)) << "40 loops of 1/20 s are over after 2.2 s";
}

TEST(GateScenario, WrongEntryShowsNoticeBeepsAndAsksAgainOnTheSameScreen) {
    const SimRun run =
        simulate(std::string(kPreamble) +
                 "idle\ntones\ntype 12345678901234567890\\r\nrun 0.3\nscreen\ntones\n"
                 "idle\nscreen\ntones\n");
    ASSERT_EQ(run.screens.size(), 2u) << run.output;
    const SimScreen& notice = run.screens[0];
    expect_frame(notice, "notice");
    // The 20 stars follow the 16 characters of the prompt, so the echo fills columns 41 to 60.
    EXPECT_EQ(notice.at(10, 25, 36), "ENTER PASSWORD? " + std::string(20, '*'));
    EXPECT_EQ(notice.at(11, 3, 19), "INCORRECT TRY AGAIN");
    const auto tones = run.lines_starting("tone ");
    // The script asks for tones three times, and each request prints only those not printed
    // before. One line in all therefore means one beep, with none before the entry or after the
    // notice.
    ASSERT_EQ(tones.size(), 1u) << run.output;
    EXPECT_NE(tones[0].find(" 1492 144"), std::string::npos) << tones[0];

    const SimScreen& again = run.screens[1];
    expect_frame(again, "prompt again");
    EXPECT_EQ(again.at(11, 3, 29), std::string(29, ' ')) << "the notice is blanked";
    // The new prompt blanks 13 cells behind itself, columns 41 to 53. Of the 20 stars, the 7 in
    // columns 54 to 60 are left.
    EXPECT_EQ(again.at(10, 25, 29), "ENTER PASSWORD? " + std::string(13, ' '));
    EXPECT_EQ(again.at(10, 54, 7), std::string(7, '*')) << "echo beyond column 53 stays";
    EXPECT_EQ(again.cursor, "10 41");
}

TEST(GateScenario, NoticeComesThreeTimesThenTheFourthWrongEntryLocksOut) {
    const SimRun run = simulate(std::string(kPreamble) + "idle\n" + wrong_entries(3) +
                                "tones\ntype wrong3\\r\nrun 0.5\nscreen\ntones\n");
    ASSERT_EQ(run.screens.size(), 1u) << run.output;
    // The first request prints the three beeps. The one after the fourth entry must add nothing,
    // or the count would be higher.
    EXPECT_EQ(run.lines_starting("tone ").size(), 3u) << "one beep for each of the first three";
    const SimScreen& flood = run.screens[0];
    EXPECT_EQ(flood.at(1, 1, 17), " ACCESS DENIED!!!") << "the lockout flood, no notice";
}

TEST(GateScenario, LockoutFloodTauntWarningAndCountdown) {
    // Asking for the tones before the last entry takes the three beeps out of the way, so that
    // later requests print only the tones of the lockout.
    std::string script =
        std::string(kPreamble) + "idle\n" + wrong_entries(3) + "tones\ntype wrong3\\r\n";
    script += "run 2\nscreen\nrun 2.5\nscreen\n";
    // Then sample every 50 ms through the countdown.
    for (int i = 0; i < 160; ++i) {
        // 160 steps of 0.05 s cover 8 s, enough to reach the last word. The tones are asked for
        // before the screen in each step, and the counts below rely on that order.
        script += "run 0.05\ntones\nscreen\n";
    }
    const SimRun run = simulate(script);
    ASSERT_GE(run.screens.size(), 2u) << run.output;

    const SimScreen& flood = run.screens[0];
    const std::string line =
        " ACCESS DENIED!!!    ACCESS DENIED!!!     ACCESS DENIED!!!     ACCESS DENIED!!!";
    for (int row = 1; row <= 21; ++row) {
        // The line has 79 characters, and the added blank stands for column 80.
        EXPECT_EQ(flood.at(row, 1, 80), line + " ") << "flood row " << row;
    }
    EXPECT_TRUE(flood.row_blank(22));
    // The taunt's 42 characters are centred: 19 + 42 + 19 = 80.
    EXPECT_EQ(
        flood.at(23, 1, 80),
        std::string(19, ' ') + "AH AH AH, YOU DIDN'T SAY THE MAGIC WORD!!!" + std::string(19, ' '));
    EXPECT_TRUE(flood.row_blank(24));
    EXPECT_TRUE(flood.row_blank(25));

    const SimScreen& warning = run.screens[1];
    expect_frame(warning, "warning");
    EXPECT_EQ(warning.at(10, 15, 50), "THIS SYSTEM WILL CRASH IN APPROXIMATELY  5 SECONDS");
    // Row 2 was full of the flood before, so blanks inside the frame show that the screen was
    // cleared for the warning.
    EXPECT_EQ(warning.at(2, 2, 78), std::string(78, ' '));

    // The countdown words in order at row 11, column 36, each after its own tone. Walk
    // the output in order: tone lines and screens interleave.
    std::vector<std::string> words;
    // Runs parallel to words: entry i is the number of countdown tones printed by the time word i
    // was first seen.
    std::vector<std::size_t> tones_before_word;
    std::vector<std::string> tone_lines;
    std::istringstream lines(run.output);
    std::string out_line;
    std::size_t screens_seen = 0;
    while (std::getline(lines, out_line)) {
        // Each screen dump has one line that starts with "cursor ", so counting these lines gives
        // the place in run.screens. The first two are the flood and the warning, taken before the
        // sampling.
        if (out_line.rfind("cursor ", 0) == 0) {
            ++screens_seen;
            if (screens_seen <= 2) {
                continue;
            }
            const std::string word = run.screens[screens_seen - 1].at(11, 36, 9);
            // A word stays up for many samples and is recorded once, when it differs from the last
            // one recorded. Blank samples are skipped.
            if (word != std::string(9, ' ') && (words.empty() || words.back() != word)) {
                words.push_back(word);
                tones_before_word.push_back(tone_lines.size());
            }
        } else if (out_line.rfind("tone ", 0) == 0 && screens_seen >= 2) {
            // Tones printed before the second screen are left out, which drops the three beeps of
            // the wrong entries.
            tone_lines.push_back(out_line);
        }
    }
    const std::vector<std::string> expected = {" FIVE    ", " FOUR    ", " THREE   ",
                                               " TWO     ", " ONE!!   ", "GOOD BYE "};
    EXPECT_EQ(words, expected);
    // Each step prints its tones before its screen, so a tone that began before its word
    // is counted at that word's first screen, and the next tone not yet.
    EXPECT_EQ(tones_before_word, (std::vector<std::size_t>{1, 2, 3, 4, 5, 5}));
    // Six words but five tones: GOOD BYE comes without one, so its count above stays at 5.
    ASSERT_EQ(tone_lines.size(), 5u) << run.output;
    // The tone before FIVE differs from the four that follow it, hence the separate check.
    EXPECT_NE(tone_lines[0].find(" 1355 21"), std::string::npos) << tone_lines[0];
    for (int i = 1; i < 5; ++i) {
        EXPECT_NE(tone_lines[i].find(" 1694 34"), std::string::npos) << tone_lines[i];
    }
}

TEST(GateScenario, ExitKeyOnTheFakeCrashScreenRestartsTheLoginWithTheCounterAtOne) {
    std::string script = std::string(kPreamble) + "idle\n" + wrong_entries(3) +
                         "type wrong3\\r\nrun 8\n"
                         // Keys typed during the countdown wait for the fake crash screen.
                         "type x\nkey F1\ntype q\n"
                         "run 8\nidle\nscreen\n" +
                         wrong_entries(3) + "screen\ntype letmein\\r\nrun 3\n";
    // Of the waiting keys only q is the exit key. The x and F1 typed ahead of it must neither
    // restart the login nor keep q from doing so.
    const SimRun run = simulate(script);
    ASSERT_EQ(run.screens.size(), 2u) << run.output;
    const SimScreen& fresh = run.screens[0];
    expect_frame(fresh, "after the restart");
    EXPECT_EQ(fresh.at(10, 25, 16), "ENTER PASSWORD? ");
    for (int row = 2; row <= 24; ++row) {
        // Row 10 holds the prompt, which is checked above. Every other row inside the frame must
        // be empty.
        if (row != 10) {
            EXPECT_EQ(fresh.at(row, 2, 78), std::string(78, ' '))
                << "scattered text left on " << row;
        }
    }
    // Three more wrong entries bring the prompt back again, not the lockout.
    EXPECT_EQ(run.screens[1].at(10, 25, 16), "ENTER PASSWORD? ");
    expect_frame(run.screens[1], "after three more wrong entries");
    // The right password after the restart still leads to the normal end with status 0.
    EXPECT_EQ(run.lines.back(), "exit 0");
}

TEST(GateScenario, ScriptEndsWhileRunning) {
    const SimRun run = simulate(std::string(kPreamble));
    EXPECT_EQ(run.lines.back(), "still running");
    // Reaching the end of the script is a success for the runner even if the program has not
    // ended.
    EXPECT_EQ(run.runner_status, 0);
}

// A script that ends with the program still running stops there: the frames and the
// sound written end with it, not minutes of virtual time later.
TEST(GateScenario, FramesAndSoundEndWithTheScript) {
    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir());
    // The process id in the names: other checkouts' test runs share the folder.
    const std::string pid = std::to_string(getpid());
    const SimOptions options{.frames_file = (folder / ("end-frames-" + pid + ".txt")).string(),
                             .wav_file = (folder / ("end-sound-" + pid + ".wav")).string()};
    // Three wrong entries (three beeps), then 20 seconds at the prompt.
    const SimRun run =
        simulate(std::string(kPreamble) + "idle\n" + wrong_entries(3) + "run 20\n", options);
    ASSERT_EQ(run.runner_status, 0) << run.output;
    EXPECT_EQ(run.lines.back(), "still running");

    // A plain PCM WAV file has 44 bytes of header before its samples.
    constexpr double kWavHeaderBytes = 44;
    constexpr double kBytesPerSecond = 48000 * 2;  // 48 kHz, 16-bit mono
    // The length comes from the file's size: 2,400,044 bytes would be (2,400,044 - 44) / 96,000 =
    // 25 s.
    const double seconds =
        (static_cast<double>(std::filesystem::file_size(*options.wav_file)) - kWavHeaderBytes) /
        kBytesPerSecond;
    // The last step alone runs for 20 s, and the upper bound leaves 10 s for the three wrong
    // entries before it.
    EXPECT_GT(seconds, 20.0);
    EXPECT_LT(seconds, 30.0) << "the sound went on after the script's end";

    std::ifstream frames(*options.frames_file);
    Periods last_frame = 0;
    for (std::string line; std::getline(frames, line);) {
        if (line.starts_with("frame ")) {
            // The time follows the six characters of "frame ". Each such line overwrites the one
            // before, so the last in the file counts.
            last_frame = std::stoll(line.substr(6));
        }
    }
    EXPECT_GT(last_frame, 0);
    // The frames are held to the length of the sound, converted to periods. The extra 1 allows for
    // rounding in the conversion.
    EXPECT_LT(last_frame, periods_from_seconds(seconds) + 1);
    frames.close();
    std::filesystem::remove(*options.frames_file);
    std::filesystem::remove(*options.wav_file);
}

TEST(GateScenario, IdleTimesOutDuringTheFakeCrashScreen) {
    const SimRun run =
        simulate(std::string(kPreamble) + "idle\n" + wrong_entries(3) + "type wrong3\\r\nidle\n");
    // The fake crash screen never settles into the state that idle waits for, so the runner gives
    // up with status 3 and one error line.
    EXPECT_EQ(run.runner_status, 3);
    ASSERT_EQ(run.errors.size(), 1u) << run.output;
    // Only the beginning is compared, because the line number that follows depends on the length
    // of the script.
    EXPECT_TRUE(run.errors[0].starts_with("accessgate-sim: idle at line ")) << run.errors[0];
}

}  // namespace
}  // namespace accessgate
