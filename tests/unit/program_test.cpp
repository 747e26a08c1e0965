// The run-time frame: error reports, exit statuses and the end of the program.
#include "program/program.h"
#include "password/hash_password.h"
#include "password/password_verifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gate/machine.h"
#include "os/host_error.h"
#include "sim/sim_host.h"
#include "sim_run.h"

namespace accessgate {
namespace {

using testing::simulate;

// Drives the gate through the simulator with short text scripts, then checks the screens, output
// lines and exit statuses that come back. Two tests need a chosen error location or a failing
// host; they build a Machine on a simulated host and call report_error or run_program directly.
// Scripts that begin with this line set the password letmein and the exit key q. Picture rows are
// indexed from 0 while screen rows count from 1, so rows[11] is row 12.
const char* const kPreamble = "settings letmein q\n";

TEST(ErrorReport, InjectedFaultIsReportedWithTheGatesLocationAndExitsOne) {
    const auto run =
        simulate(std::string(kPreamble) + "idle\nfault 5\ntype abc\\r\nrun 1\nscreen\n");
    ASSERT_EQ(run.screens.size(), 1u) << run.output;
    // The entry's line end left the cursor on row 11; the report starts a fresh row.
    const std::string report = run.screens[0].rows[11];
    EXPECT_EQ(report.substr(0, 20), "Error 5 at pgm-ctr: ") << report;
    // The fixed text takes 20 characters, so the location starts at offset 20. stoi stops at the
    // blanks after the number, and throws when there is no digit, which fails the test too.
    EXPECT_GT(std::stoi(report.substr(20)), 0);
    EXPECT_EQ(report.substr(0, 1), "E") << "from column 1";
    EXPECT_EQ(run.lines.back(), "exit 1");
}

TEST(ErrorReport, InternalCodesCarryNoLocation) {
    const auto run =
        simulate(std::string(kPreamble) + "idle\nfault 241\ntype abc\\r\nrun 1\nscreen\n");
    ASSERT_EQ(run.screens.size(), 1u) << run.output;
    // Nine characters and 70 blanks leave column 80, where the frame's right edge (0xDB) must
    // survive the report. Comparing the whole row also shows that no location follows the code.
    EXPECT_EQ(run.screens[0].rows[11], "Error 241" + std::string(70, ' ') + "\xDB");
    EXPECT_EQ(run.screens[0].cursor, "12 10") << "no line end after the report";
}

TEST(ErrorReport, ReportOnTheBlackFakeCrashScreenIsLightGrey) {
    // Well inside the fake crash screen.
    const std::string script = std::string(kPreamble) +
                               "idle\ntype b1\\r\nidle\ntype b2\\r\nidle\ntype b3\\r\nidle\n"
                               "type b4\\r\nrun 20\nfault 6\nrun 1\nscreen\nattrs\n";
    const auto run = simulate(script);
    ASSERT_EQ(run.screens.size(), 1u) << run.output;
    int report_row = 0;
    for (int row = 1; row <= 25; ++row) {
        if (run.screens[0].rows[row - 1].rfind("Error 6 at pgm-ctr: ", 0) == 0) {
            report_row = row;
        }
    }
    // Still 0 when no row matched; going on would pick the wrong attribute line below.
    ASSERT_NE(report_row, 0) << run.output;
    // The output ends with 25 attribute lines and then "exit 1", so row 1 is at size - 26. A
    // report on row 25 would give size - 2, the line just before the exit line.
    const auto attrs = run.lines[run.lines.size() - 26 + report_row - 1];
    // Two hex digits stand for one cell, so ten characters cover the report's first five cells.
    EXPECT_EQ(attrs.substr(0, 10), "0707070707") << attrs;
    EXPECT_EQ(run.lines.back(), "exit 1");
}

TEST(ErrorReport, ReportAtTheFootScrollsTheWindow) {
    // Mid-flood the cursor stands on row 24, column 1.
    const auto run = simulate(std::string(kPreamble) +
                              "idle\ntype b1\\r\nidle\ntype b2\\r\nidle\ntype b3\\r\nidle\n"
                              "type b4\\r\nrun 0.5\nfault 5\nrun 1\nscreen\n");
    ASSERT_EQ(run.screens.size(), 1u) << run.output;
    // Row 24 is the window's last, so a fresh row needs a scroll: the flood's last line goes from
    // row 23 to 22, the empty row 24 to 23, and the report takes row 24. Row 25 is outside the
    // window and stays blank.
    const auto& rows = run.screens[0].rows;
    EXPECT_EQ(rows[23].substr(0, 20), "Error 5 at pgm-ctr: ") << run.output;
    EXPECT_EQ(rows[22], std::string(80, ' ')) << "the blank row 24 moved up";
    EXPECT_EQ(rows[21].substr(0, 17), " ACCESS DENIED!!!");
    EXPECT_EQ(rows[24], std::string(80, ' '));
}

TEST(ErrorReport, WaitsForQueuedTonesAndEndsWithTheSpeakerOff) {
    SimHost host;
    Machine machine(
        host, GateSettings{std::make_unique<PasswordVerifier>(hash_password("letmein", 1)), 'q'});
    machine.sound.reset_sound();
    ASSERT_TRUE(machine.sound.queue_tone(1492, 500, 20));
    const Periods queued_at = host.now();
    report_error(machine, 5, 1234);
    // The tone's last two arguments add up to 520 ticks. The simulated clock must have moved at
    // least that far by the time report_error returns.
    EXPECT_GE(host.now() - queued_at, 520 * kFastTickPeriods);
    // Offset 81 is column 1 of row 2: 80 cells and one row separator come before it.
    EXPECT_EQ(machine.screen.to_string().substr(81, 24), "Error 5 at pgm-ctr: 1234");
}

// Settings the gate would refuse, or a password no entry can match: the settings
// message on standard error, "exit 2" on standard output, nothing run.
TEST(ProgramExitStatus, StartupFailureOfTheSettingsEndsWithTwo) {
    // An empty message marks settings that must work. In "let\emei" the Escape counts as one
    // character, so the length is the required 7 and the refusal is for the code instead.
    const struct {
        const char* settings;
        const char* message;
    } cases[] = {
        {"settings letmein qq", "the exit key \"qq\" must be exactly one character"},
        {"settings abc q",
         "the password can't be used: it has 3 characters; the password must have exactly 7"},
        {"settings letmein!! q", "it has 9 characters"},
        {"settings let\\emei q", "code 27 (Escape)"},
        {"settings \\x20letmei q", ""},  // a leading blank is typed inside quotes: usable
    };
    for (const auto& c : cases) {
        const auto run = simulate(std::string(c.settings) + "\nidle\nscreen\n");
        // The runner itself succeeds even when the program refuses its settings; the program's
        // status 2 shows up only as the printed "exit 2" line.
        EXPECT_EQ(run.runner_status, 0) << c.settings;
        if (*c.message == '\0') {
            EXPECT_TRUE(run.errors.empty()) << c.settings << ": " << run.errors.front();
            EXPECT_EQ(run.screens.size(), 1u) << c.settings;
            continue;
        }
        ASSERT_EQ(run.errors.size(), 1u) << c.settings;
        EXPECT_TRUE(run.errors[0].starts_with("accessgate-sim: settings file script settings: "))
            << run.errors[0];
        EXPECT_NE(run.errors[0].find(c.message), std::string::npos) << run.errors[0];
        EXPECT_EQ(run.lines, std::vector<std::string>{"exit 2"}) << run.output;
        EXPECT_TRUE(run.screens.empty()) << c.settings;
    }
}

// A host whose keyboard fails at the first read, as a terminal refusing its settings does.
class FailingKeyboardHost : public SimHost {
  public:
    explicit FailingKeyboardHost(bool terminal_lost) : terminal_lost_(terminal_lost) {}
    std::optional<KeyPress> take_key(Periods) override {
        throw HostError("cannot set the terminal's mode: Input/output error", terminal_lost_);
    }

  private:
    bool terminal_lost_;
};

// run_program must turn the exception into a status instead of letting it escape, and must close
// the display in both cases, even with the terminal lost.
TEST(ProgramExitStatus, HostFailureEndsThroughTheFrameWithItsStatus) {
    const struct {
        bool terminal_lost;
        int status;
    } cases[] = {{true, exit_status::kDisplayLost}, {false, exit_status::kRuntimeError}};
    for (const auto& c : cases) {
        FailingKeyboardHost host(c.terminal_lost);
        Machine machine(
            host,
            GateSettings{std::make_unique<PasswordVerifier>(hash_password("letmein", 1)), 'q'});
        EXPECT_EQ(run_program(machine), c.status) << "terminal lost: " << c.terminal_lost;
        EXPECT_TRUE(host.display_closed()) << "terminal lost: " << c.terminal_lost;
    }
}

TEST(SimulatorScript, ScriptErrorsStopBeforeTheProgramRuns) {
    const char* const bad[] = {"type \\q\n",
                               "type \\x00\n",
                               "key Space\n",
                               "run x\n",
                               "idle\ndate 2024-01-01 00:00:00.00\n",
                               "bogus\n",
                               "fault 0\n"};
    for (const char* script : bad) {
        const auto run = simulate(script);
        // This 2 is the runner's own status, not a printed "exit 2". The output is empty even
        // where a good idle line comes before the bad one, so the whole script is checked before
        // it starts.
        EXPECT_EQ(run.runner_status, 2) << script;
        EXPECT_TRUE(run.output.empty()) << script << ": " << run.output;
        ASSERT_EQ(run.errors.size(), 1u) << script;
        EXPECT_TRUE(run.errors[0].starts_with("accessgate-sim: script line ")) << run.errors[0];
    }
}

// An output file that cannot be made is refused before the script's work is done, and
// one that can be made is kept whole.
TEST(SimulatorScript, OutputFileThatCannotBeMadeIsRefusedFirst) {
    const std::string script = "idle\ntype wrong12\\r\nrun 2\n";
    // Each case sets one file, so the error can be tied to it. "/" exists but is a directory,
    // which covers a path that fails for a reason other than a missing parent.
    const struct {
        SimOptions options;
        const char* file;
    } cases[] = {
        {{.frames_file = std::nullopt, .wav_file = "/nonexistent-dir/x.wav"},
         "/nonexistent-dir/x.wav"},
        {{.frames_file = "/nonexistent-dir/f.txt", .wav_file = std::nullopt},
         "/nonexistent-dir/f.txt"},
        {{.frames_file = "/", .wav_file = std::nullopt}, "/"},
    };
    for (const auto& c : cases) {
        const auto run = simulate(script, c.options);
        EXPECT_EQ(run.runner_status, 4) << c.file;
        EXPECT_EQ(run.output, "") << c.file;
        ASSERT_EQ(run.errors.size(), 1u) << c.file;
        EXPECT_TRUE(
            run.errors[0].starts_with(std::string("accessgate-sim: cannot write ") + c.file + ": "))
            << run.errors[0];
    }
}

// The README's example script gives the output the README shows.
TEST(SimulatorScript, ReadmeExampleShowsWhatTheReadmeSays) {
    std::ifstream file(std::filesystem::path(ACCESSGATE_SOURCE_DIR) / "README.md");
    std::stringstream whole;
    // If the README cannot be opened the text stays empty, the markers are not found and the
    // assertions below fail.
    whole << file.rdbuf();
    const std::string readme = whole.str();
    // Gives the text between the first `start` and the next `end` after it, without the markers. A
    // missing marker is recorded as a failure and gives an empty string.
    const auto between = [&](const std::string& start, const std::string& end) {
        const auto from = readme.find(start);
        const auto to = readme.find(end, from + start.size());
        EXPECT_NE(from, std::string::npos) << start;
        EXPECT_NE(to, std::string::npos) << end;
        return from == std::string::npos || to == std::string::npos
                   ? std::string()
                   : readme.substr(from + start.size(), to - from - start.size());
    };
    const std::string script = between("accessgate-sim <<'EOF_SCRIPT'\n", "EOF_SCRIPT");
    const std::string shown = between("```text\n", "```");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(shown.empty());

    const testing::SimRun run = testing::simulate(script);
    EXPECT_EQ(run.runner_status, 0) << run.output;
    std::istringstream lines(shown);
    std::size_t at = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line == "...") {
            continue;
        }
        // Searching from `at` makes the shown lines appear in the README's order, and "..." lets
        // output between them be skipped. A non-empty line shown twice needs two matches.
        const auto found = run.output.find(line + "\n", at);
        ASSERT_NE(found, std::string::npos) << "not in the output (in order): " << line << "\n"
                                            << run.output;
        at = found + line.size();
    }
}

}  // namespace
}  // namespace accessgate
