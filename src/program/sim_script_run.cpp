// Running the simulator's script against the program on the simulated machine.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iomanip>
#include <sstream>

#include <toml++/toml.h>

#include "audio/wav_writer.h"
#include "gate/machine.h"
#include "password/hash_password.h"
#include "password/password_rules.h"
#include "password/password_verifier.h"
#include "program/program.h"
#include "program/sim_script_run.h"
#include "settings/settings.h"
#include "sim/sim_host.h"
#include "sim/sim_script.h"
#include "text_screen/cp437.h"

namespace accessgate {

namespace {

// The longest one idle may wait for the line editor.
constexpr Periods kIdleLimit = 600 * kInputClockHz;
// The simulator's password hashes: cheap, since they guard nothing.
constexpr unsigned long kSimHashCost = 1;
// The rendered speaker's volume, the default of the settings file.
constexpr int kSimWavVolume = 30;
// The runner's statuses besides 0.
constexpr int kScriptFailed = 2;
constexpr int kIdleTimedOut = 3;
constexpr int kOutputFailed = 4;
constexpr const char* kProgram = "accessgate-sim";
// The name the settings messages give the script's settings.
constexpr const char* kScriptSettings = "script settings";

// Two upper-case hexadecimal digits of a byte.
void append_hex(std::string& out, std::uint8_t byte) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    // The high digit goes first: 0x1F gives "1F".
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
}

// Derived from nothing, so it passes through the handlers in run_program, which catch other types,
// and ends up in run_sim_script. The display is not closed on this way out.
struct StopRun {};  // the script has ended with the program still running
struct IdleTimeout {
    int line;
};

// The settings of the script as a settings file would hold them; toml++ writes the
// escapes. Control codes stand for themselves, as a settings file names them.
std::string settings_toml(const Script& script) {
    std::string exit_key;
    for (char byte : script.exit_key) {
        const auto code = static_cast<std::uint8_t>(byte);
        // 0x1B stays U+001B, while 0x82 goes through the code page and becomes U+00E9.
        append_utf8(exit_key, (code < 0x20 || code == 0x7F) ? code : cp437_to_unicode(code));
    }
    // The caller takes only the password hash and the exit key from the parsed result, so "off"
    // here does not silence the tones command or the --wav file.
    const toml::table settings{
        {"password", hash_password(script.password, kSimHashCost)},
        {"exit_key", exit_key},
        {"sound", toml::table{{"output", "off"}}},
    };
    std::ostringstream toml;
    toml << settings;
    return toml.str();
}

class ScriptDriver : public SimDriver {
  public:
    ScriptDriver(const Script& script, std::ostream& out) : script_(script), out_(out) {}

    // The driver is made before the machine, so the pointer comes later. It must be set before
    // run_program, since the screen, sound and fault commands use it unchecked.
    void attach(Machine& machine) { machine_ = &machine; }

    // Commands other than run and idle are carried out one after another within a single call. The
    // loop returns only when a run or an idle needs time to pass; next_ then stays put, so the
    // next call takes up the same command.
    void before_sleep(SimHost& host, Periods deadline, WakeOn wake) override {
        for (;;) {
            if (next_ == script_.commands.size()) {
                throw StopRun{};  // the program would wait past the script's end
            }
            const ScriptCommand& command = script_.commands[next_];
            if (command.kind == ScriptCommand::Kind::run) {
                // The end is fixed once, at the first sight of the command. A run of 100 periods
                // met at 1000 ends at 1100: a call at 1050 returns, and one at 1100 moves on.
                // Without the flag each call would push the end further away.
                if (!command_started_) {
                    command_started_ = true;
                    horizon_ = host.now() + command.periods;
                }
                if (host.now() < horizon_) {
                    return;
                }
            } else if (command.kind == ScriptCommand::Kind::idle) {
                if (!command_started_) {
                    command_started_ = true;
                    horizon_ = host.now() + kIdleLimit;
                }
                // The editor counts as waiting when a key can wake it, no deadline is set and no
                // typed key is left to read. A sleep with a deadline, or one with keys still
                // queued, is work in progress.
                const bool editor_waits =
                    wake.key && deadline == kNever && host.keys_waiting() == 0;
                if (!editor_waits) {
                    // Tested only while the editor is not waiting, so an editor found waiting at
                    // the limit or later still completes the idle.
                    if (host.now() >= horizon_) {
                        throw IdleTimeout{command.line};
                    }
                    return;
                }
            } else {
                execute(command, host);
            }
            // The flag is cleared with the step forward, so that a following run or idle measures
            // from the present time and not from the old horizon.
            ++next_;
            command_started_ = false;
        }
    }

    // Whenever before_sleep returns, this belongs to the run or idle in progress and is later than
    // the host's present time.
    Periods horizon() const override { return horizon_; }

    // After the program ended: the rest of the script sees the screen as it was left.
    void finish(SimHost& host) {
        // Starts at next_, so nothing already carried out is repeated. Runs and idles are passed
        // over, including one the program's end cut short: no program is left to wait for.
        for (; next_ < script_.commands.size(); ++next_) {
            const ScriptCommand& command = script_.commands[next_];
            if (command.kind != ScriptCommand::Kind::run &&
                command.kind != ScriptCommand::Kind::idle) {
                execute(command, host);
            }
        }
    }

  private:
    void execute(const ScriptCommand& command, SimHost& host) {
        switch (command.kind) {
            case ScriptCommand::Kind::type:
                for (const KeyPress& key : command.keys) {
                    host.type_key(key);
                }
                break;
            case ScriptCommand::Kind::screen:
                print_screen();
                break;
            case ScriptCommand::Kind::attrs:
                print_attrs();
                break;
            case ScriptCommand::Kind::tones:
                print_tones(host);
                break;
            case ScriptCommand::Kind::sound:
                out_ << "sound " << to_string(machine_->sound.mode()) << '\n';
                break;
            case ScriptCommand::Kind::fault:
                machine_->injected_fault = command.code;
                break;
            case ScriptCommand::Kind::run:
            case ScriptCommand::Kind::idle:
                break;
        }
    }

    void print_screen() {
        const TextScreen& screen = machine_->screen;
        std::string text;
        // Rows and columns count from 1, in the cells as in the cursor position printed below
        // them.
        for (int row = 1; row <= kScreenRows; ++row) {
            text += '|';
            for (int column = 1; column <= kScreenColumns; ++column) {
                text += cp437_glyph_utf8(screen.cell(row, column).code);
            }
            text += "|\n";
        }
        out_ << text << "cursor " << screen.cursor_row() << ' ' << screen.cursor_column()
             << (screen.wrap_pending() ? " wrap" : "") << '\n';
    }

    void print_attrs() {
        const TextScreen& screen = machine_->screen;
        std::string text;
        for (int row = 1; row <= kScreenRows; ++row) {
            for (int column = 1; column <= kScreenColumns; ++column) {
                append_hex(text, screen.cell(row, column).attribute.value);
            }
            text += '\n';
        }
        out_ << text;
    }

    void print_tones(const SimHost& host) {
        const auto& log = host.speaker_log();
        for (; tones_printed_ < log.size(); ++tones_printed_) {
            const SpeakerChange& change = log[tones_printed_];
            if (change.tone_fast_ticks > 0 && change.divisor > kSilenceDivisor) {
                out_ << "tone " << change.at / kFastTickPeriods << ' ' << change.divisor << ' '
                     << change.tone_fast_ticks << '\n';
            }
        }
    }

    const Script& script_;
    std::ostream& out_;
    Machine* machine_ = nullptr;
    // The command in progress or next to be carried out; equal to the number of commands once the
    // script is used up.
    std::size_t next_ = 0;
    bool command_started_ = false;
    Periods horizon_ = 0;
    std::size_t tones_printed_ = 0;
};

// Writes the presented frames.
void write_frames(std::ostream& file, const SimHost& host) {
    for (const SimFrame& frame : host.frames()) {
        file << "frame " << frame.at << ' ' << frame.cursor_row << ' ' << frame.cursor_column << ' '
             << (frame.cursor_visible ? 1 : 0) << '\n';
        std::string row;
        for (std::size_t i = 0; i < frame.cells.size(); ++i) {
            const Cell& cell = frame.cells[i];
            append_hex(row, cell.code);
            append_hex(row, cell.attribute.value);
            // Each cell adds four digits, code before attribute: 0x41 with attribute 0x07 is
            // "4107". With 80 columns the first line ends after cell 79.
            if ((i + 1) % kScreenColumns == 0) {
                file << row << '\n';
                row.clear();
            }
        }
    }
}

// The start of each of the runner's error lines.
std::ostream& error_line(std::ostream& err) {
    return err << kProgram << ": ";
}

// The --frames and --wav files, made before the program runs, so that one that cannot
// be made is refused before the script's work is done.
struct OutputFiles {
    std::optional<std::ofstream> frames;
    std::optional<std::ofstream> wav;
};

// `failed` is read as well as set: once one file has failed, the next is neither created nor
// emptied.
std::optional<std::ofstream> make_output(const std::optional<std::string>& path, std::ostream& err,
                                         bool& failed) {
    if (!path || failed) {
        return std::nullopt;
    }
    std::ofstream file(*path, std::ios::binary | std::ios::trunc);
    if (!file) {
        error_line(err) << "cannot write " << *path << ": " << std::strerror(errno) << '\n';
        failed = true;
    }
    return file;
}

// Closes an output file; false, after saying so, when what was written did not arrive.
bool output_closed(std::optional<std::ofstream>& file, const std::optional<std::string>& path,
                   std::ostream& err) {
    if (!file) {
        return true;
    }
    // Cleared first because the stream may have failed at an earlier write, with close itself
    // setting no errno; an old value would then be printed as the reason.
    errno = 0;
    file->close();
    // The stream keeps its failed state from earlier writes, so this covers them as well as the
    // close.
    if (*file) {
        return true;
    }
    error_line(err) << "cannot write " << *path;
    if (errno != 0) {
        err << ": " << std::strerror(errno);
    }
    err << '\n';
    return false;
}

}  // namespace

// The returned status is the runner's, apart from the program's status printed as "exit N": a
// program that ends with 1 still lets this return 0.
int run_sim_script(std::istream& in, std::ostream& out, std::ostream& err,
                   const SimOptions& options) {
    Script script;
    try {
        script = parse_script(in);
    } catch (const ScriptError& error) {
        error_line(err) << "script " << error.what() << '\n';
        return kScriptFailed;
    }

    // Settings the gate would refuse end its start-up, as on the terminal. A password
    // that no entry can match is refused here, as accessgate-setup refuses it.
    std::optional<Settings> settings;
    try {
        if (const std::string problem = password_problem(script.password); !problem.empty()) {
            throw SettingsError(
                settings_message(kScriptSettings, "the password can't be used: " + problem));
        }
        settings = parse_settings(settings_toml(script), kScriptSettings);
    } catch (const SettingsError& error) {
        error_line(err) << error.what() << '\n';
        // Refused settings are a result of the program, not a fault of the runner: "exit 2" is
        // printed and 0 returned, before an output file is made or a command carried out.
        out << "exit " << exit_status::kStartupFailure << '\n';
        return 0;
    }

    bool output_failed = false;
    // Braces evaluate left to right, so the frames file is tried first and its failure stops the
    // wav file from being touched.
    OutputFiles outputs{make_output(options.frames_file, err, output_failed),
                        make_output(options.wav_file, err, output_failed)};
    if (output_failed) {
        return kOutputFailed;
    }

    SimHost host;
    host.set_wall_clock_start(script.date);
    host.record_frames(options.frames_file.has_value());
    ScriptDriver driver(script, out);
    host.set_driver(&driver);

    int runner_status = 0;
    {
        // The inner block ends the machine before the files are written, while the host, which
        // holds the frames and the speaker log, lives on.
        Machine machine(host,
                        GateSettings{std::make_unique<PasswordVerifier>(settings->password_hash),
                                     settings->exit_key});
        driver.attach(machine);
        try {
            const int status = run_program(machine);
            host.set_driver(nullptr);
            // Must stay inside the block: the remaining screen and attrs commands read the
            // machine's screen.
            driver.finish(host);
            out << "exit " << status << '\n';
        } catch (const StopRun&) {
            // Running out of script is a normal end, so runner_status stays 0.
            out << "still running\n";
        } catch (const IdleTimeout& timeout) {
            error_line(err)
                << "idle at line " << timeout.line
                << ": the line editor did not wait for a key within 600 virtual seconds\n";
            // No return here: the frames and tones up to the timeout are still written out.
            runner_status = kIdleTimedOut;
        }
    }
    if (outputs.frames) {
        write_frames(*outputs.frames, host);
    }
    if (outputs.wav) {
        write_wav(*outputs.wav, host.speaker_log(), host.now(), kSimWavVolume);
    }
    // Both files are closed before either result is tested, so that a failure of the first does
    // not hide one of the second.
    const bool frames_written = output_closed(outputs.frames, options.frames_file, err);
    const bool wav_written = output_closed(outputs.wav, options.wav_file, err);
    if (!frames_written || !wav_written) {
        // Replaces an idle timeout's 3 with 4; the timeout's own message has already been printed.
        runner_status = kOutputFailed;
    }
    return runner_status;
}

}  // namespace accessgate
