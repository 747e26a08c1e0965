/*
 * Runs one accessgate-setup command and returns its exit status. Options are parsed first, then
 * the command word and its argument count are checked, and only then is the settings file chosen
 * and touched. The two changing commands read the file into a table, alter it, write it back and
 * then load it again as the gate would, to say whether the gate would start. The two reporting
 * commands leave the file as it is. Output, errors, environment, password input and hash cost come
 * in through SetupContext.
 */
#include "setup/setup.h"

#include <optional>
#include <ostream>

#include "cli/options.h"
#include "cli/program_messages.h"
#include "password/account_verifier.h"
#include "password/hash_password.h"
#include "password/hash_problem.h"
#include "password/password_rules.h"
#include "password/secret_bytes.h"
#include "settings/settings_exit_key.h"
#include "settings/settings_file.h"
#include "setup/settings_writer.h"
#include "text_screen/cp437.h"
#include "version.h"

namespace accessgate {
namespace {

constexpr const char* kProgram = "accessgate-setup";

// The password command asks again after an entry it refuses or a mistyped repetition,
// up to this many times in all.
constexpr int kPasswordAttempts = 3;
// The length comes from the constant here, but the usage text below spells it out as a digit; the
// two have to change together.
std::string password_prompt() {
    return "New password for accessgate (exactly " + std::to_string(kPasswordLength) +
           " characters): ";
}

constexpr const char* kUsage =
    "Usage: accessgate-setup [--config FILE] COMMAND\n"
    "Sets up the settings of the accessgate login gate.\n"
    "\n"
    "Commands:\n"
    "  password       ask twice for a new password (7 characters, not shown) and\n"
    "                 store its yescrypt hash\n"
    "  exit-key KEY   set the one key that ends the fake crash screen: a character,\n"
    "                 or ^X for Ctrl-X\n"
    "  show           show the file, the hash method, the exit key and the sound\n"
    "  check          run the gate's start-up checks on the settings file\n"
    "\n"
    "Options:\n"
    "      --config FILE  work on FILE instead of the usual settings file\n"
    "  -h, --help         show this help and exit\n"
    "      --version      show the version and exit\n"
    "\n"
    "Without --config the file is $ACCESSGATE_CONFIG when set, else\n"
    "$XDG_CONFIG_HOME/accessgate/settings.toml (~/.config when unset); show and\n"
    "check fall back to /etc/accessgate/settings.toml as the gate does.\n"
    "\n"
    "Exit status: 0 done (check: the gate would start), 1 failed, 2 bad usage,\n"
    "130 cancelled.\n";

// These values tie each row of kSetupOptions to the has() and value() lookups in run(), so a new
// option needs an entry in both.
enum SetupOption { kConfig, kHelp, kVersion };
constexpr OptionSpec kSetupOptions[] = {
    {kConfig, "config", '\0', true},
    {kHelp, "help", 'h'},
    {kVersion, "version"},
};

// A config that is present is never empty, because run() refuses an empty FILE first; the code
// below tests only whether it is present.
struct CommandLine {
    std::optional<std::filesystem::path> config;
    std::vector<std::string> words;  // the command and its arguments
};

// Holds the context by reference, so the context must outlive the object.
class Setup {
  public:
    explicit Setup(SetupContext& context) : context_(context) {}

    int run(const std::vector<std::string>& args) {
        const ParsedCommandLine parsed = parse_command_line(args, kSetupOptions);
        if (parsed.refused()) {
            return usage_error(parsed.error);
        }
        // Help is answered before the version, and both before the command is looked at, so
        // "--help" works without a command and beside an unknown one.
        if (parsed.has(kHelp)) {
            context_.out << kUsage;
            return setup_status::kOk;
        }
        if (parsed.has(kVersion)) {
            context_.out << kProgram << " " << ACCESSGATE_VERSION << "\n";
            return setup_status::kOk;
        }
        CommandLine line;
        line.words = parsed.operands;
        if (parsed.has(kConfig)) {
            // An empty path would still count as a given file and keep the usual lookup from
            // running, so it is bad usage instead.
            if (parsed.value(kConfig).empty()) {
                return usage_error("--config needs a FILE");
            }
            line.config = parsed.value(kConfig);
        }
        if (line.words.empty()) {
            return usage_error("no command given");
        }
        // Whatever a command doesn't handle itself ends here as one line and status 1: no home
        // folder for the file, no terminal for the password, a file that is not TOML, a failed
        // write.
        try {
            return dispatch(line);
        } catch (const std::exception& e) {
            context_.err << kProgram << ": " << e.what() << "\n";
            return setup_status::kFailed;
        }
    }

  private:
    // The argument count is checked before a target path is asked for, so bad usage gives status 2
    // even where finding the file would throw for want of a home folder.
    int dispatch(const CommandLine& line) {
        const std::string& command = line.words.front();
        const std::size_t arguments = line.words.size() - 1;
        // Returns nullopt when the count fits, otherwise the status to return, with the message
        // already printed. For "exit-key" alone, arguments is 0 and n is 1, so the usage line for
        // "exit-key KEY" is shown.
        const auto wants = [&](std::size_t n, const char* form) -> std::optional<int> {
            if (arguments == n) {
                return std::nullopt;
            }
            return usage_error(std::string("usage: ") + kProgram + " " + form);
        };
        if (command == "password") {
            if (auto bad = wants(0, "password")) {
                return *bad;
            }
            return set_password(target_for_writing(line));
        }
        if (command == "exit-key") {
            if (auto bad = wants(1, "exit-key KEY")) {
                return *bad;
            }
            return set_exit_key(target_for_writing(line), line.words[1]);
        }
        if (command == "show") {
            if (auto bad = wants(0, "show")) {
                return *bad;
            }
            // Asked before reading, because the reader's own message would name only the
            // system-wide file.
            if (auto none = no_settings_anywhere(line)) {
                return *none;
            }
            return show(target_for_reading(line));
        }
        if (command == "check") {
            if (auto bad = wants(0, "check")) {
                return *bad;
            }
            if (auto none = no_settings_anywhere(line)) {
                return *none;
            }
            return check(target_for_reading(line));
        }
        return usage_error("unknown command '" + shown_argument(command) + "'");
    }

    int usage_error(const std::string& message) {
        report_usage_error(context_.err, kProgram, message);
        return setup_status::kUsage;
    }

    // Without --config this never falls back to the system-wide file: a user who so far relied on
    // that one gets a file of their own, which the gate then finds first. Throws SettingsError
    // when no home folder is known.
    std::filesystem::path target_for_writing(const CommandLine& line) const {
        return line.config ? *line.config : user_settings_file(context_.env);
    }

    // The same lookup as the gate's: the user's file counts only when something stands at its
    // path, otherwise the system-wide path is returned, whether or not it exists.
    std::filesystem::path target_for_reading(const CommandLine& line) const {
        return line.config ? *line.config : find_settings_file(context_.env);
    }

    // Up to kPasswordAttempts rounds over one table. A round that returns nullopt has not changed
    // the table, so the next one can go on with it; any status, a cancellation included, ends the
    // command at once.
    int set_password(const std::filesystem::path& path) {
        // Read the file first, so that a broken one fails before anything is typed.
        toml::table table = read_settings_table(path);
        // Taken before the password goes in, since afterwards the table is never empty. It is true
        // for a missing file and also for one without keys, such as a file of comments only.
        const bool is_new = table.empty();
        const std::unique_ptr<SecretInput> secrets = context_.open_secrets();
        for (int attempt = 1; attempt <= kPasswordAttempts; ++attempt) {
            const bool last = attempt == kPasswordAttempts;
            // With three attempts, a refusal in rounds 1 and 2 gives nullopt and asks again; in
            // round 3 last is true, so the refusal itself comes back as status 1.
            if (const std::optional<int> status =
                    ask_password(*secrets, path, table, is_new, last)) {
                return *status;
            }
        }
        return setup_status::kFailed;
    }

    // One round of the password command: the entry, its check, its repetition and the
    // file written. nullopt when the entry was refused or mistyped and may be asked
    // again; otherwise the command's status.
    std::optional<int> ask_password(SecretInput& secrets, const std::filesystem::path& path,
                                    toml::table& table, bool is_new, bool last) {
        auto first = secrets.read_secret(password_prompt());
        if (!first) {
            return cancelled();
        }
        const SecretBytes entry = SecretBytes::taking(*first);
        // The rules and the hash work on code page 437 bytes, not on the UTF-8 the terminal sends.
        // An é is two bytes in UTF-8 but one in code page 437, so seven characters stay seven
        // bytes.
        auto converted = utf8_to_cp437(entry.view());
        if (!converted) {
            return retry_or_fail(
                "this password can't be used: it holds a character that code page 437 does "
                "not have",
                last);
        }
        const SecretBytes cp437 = SecretBytes::taking(*converted);
        // Checked before the repetition is asked for, so a password that would be refused is not
        // typed twice.
        if (const std::string problem = password_problem(cp437.view()); !problem.empty()) {
            return retry_or_fail("this password can't be used: " + problem, last);
        }
        auto second = secrets.read_secret("Type it again: ");
        if (!second) {
            return cancelled();
        }
        const SecretBytes repeated = SecretBytes::taking(*second);
        // Both entries are compared as typed, before conversion. Equal bytes convert alike, so the
        // repetition needs neither a conversion nor a rules check of its own.
        if (repeated.view() != entry.view()) {
            return retry_or_fail("the two entries differ", last);
        }

        // The first change to the table, made only once both entries agree. It replaces an earlier
        // hash and leaves the other keys alone.
        table.insert_or_assign("password", hash_password(cp437.view(), context_.hash_cost));
        // Only for a new table: add_sound_defaults replaces the whole "sound" table and would wipe
        // out the user's own choices in an existing file.
        if (is_new) {
            add_sound_defaults(table);
        }
        write_settings_table(path, table);
        context_.out << "The password is set in " << path.string() << ".\n";
        // Printed only after the write succeeded, so the advice is about a password that is really
        // stored.
        if (password_typing(cp437.view()) == PasswordTyping::inside_quotes) {
            context_.out << "At the login prompt, type it inside double quotes (\" before and "
                            "after it): "
                         << why_quotes_needed(cp437.view()) << ".\n";
        }
        // The verdict does not alter the status: the password is stored, even if another setting
        // still keeps the gate from starting.
        report_gate_verdict(path);
        return setup_status::kOk;
    }

    // Says what was wrong with an entry; after the last try the command fails.
    std::optional<int> retry_or_fail(const std::string& problem, bool last) {
        context_.err << kProgram << ": " << problem;
        if (!last) {
            context_.err << "; try again\n";
            return std::nullopt;
        }
        context_.err << "; the password is unchanged\n";
        return setup_status::kFailed;
    }

    // The key is read before the file, so a bad KEY is reported without opening anything. Unlike a
    // refused password there is no second try, as the key comes from the command line.
    int set_exit_key(const std::filesystem::path& path, const std::string& argument) {
        const ExitKeyReading key = read_exit_key_argument(argument);
        if (!key.problem.empty()) {
            context_.err << kProgram << ": " << key.problem << "\n";
            return setup_status::kFailed;
        }
        toml::table table = read_settings_table(path);
        // As in set_password, this has to be read before the key is inserted.
        const bool is_new = table.empty();
        table.insert_or_assign("exit_key", exit_key_setting(key.code));
        if (is_new) {
            add_sound_defaults(table);
        }
        write_settings_table(path, table);
        context_.out << "The exit key is set to " << describe_exit_key(key.code) << " in "
                     << path.string() << ".\n";
        report_gate_verdict(path);
        return setup_status::kOk;
    }

    // Shows what the file says even when the gate would refuse its mode: a user's own file of mode
    // 644 is still listed with status 0, and the verdict at the end names the mode. A file that is
    // missing or doesn't parse gives status 1 and no verdict.
    int show(const std::filesystem::path& path) {
        context_.out << "Settings file: " << path.string() << "\n";
        try {
            // Read as the gate reads it; the file-mode rules come with the verdict below.
            const Settings settings = parse_settings(read_settings_file(path)->text, path);
            if (settings.unlock == UnlockSource::account) {
                context_.out << "Unlock:        account"
                             << (settings.account.empty() ? " (the user the gate runs as)"
                                                          : " " + settings.account)
                             << "\n";
            }
            // Independent of the unlock source, so a hash that stands in the file is listed even
            // when an account's password unlocks the gate.
            if (!settings.password_hash.empty()) {
                context_.out << "Password:      set, hashed with "
                             << hash_method_name(settings.password_hash) << "\n";
            }
            context_.out << "Exit key:      " << describe_exit_key(settings.exit_key) << "\n"
                         << "Sound output:  " << sound_output_name(settings.sound.output) << "\n"
                         << "Sound volume:  " << settings.sound.volume << "\n"
                         << "Colours:       " << display_colours_name(settings.display.colours)
                         << "\n";
        } catch (const SettingsError& e) {
            context_.err << kProgram << ": " << e.what() << "\n";
            return setup_status::kFailed;
        }
        report_gate_verdict(path);
        return setup_status::kOk;
    }

    // Stricter than show: load_settings applies the file-mode rules too, and any problem makes the
    // status 1, so a script can rely on the exit status alone.
    int check(const std::filesystem::path& path) {
        // Declared outside the try block because report_unlock needs it after loading.
        Settings settings;
        try {
            settings = load_settings(path);
        } catch (const SettingsError& e) {
            context_.err << kProgram << ": " << e.what() << "\n";
            return setup_status::kFailed;
        }
        if (!report_unlock(settings)) {
            return setup_status::kFailed;
        }
        context_.out << path.string() << ": the gate would start with these settings.\n";
        return setup_status::kOk;
    }

    // Which password unlocks the gate and whether it can be checked; false when the gate
    // would refuse to start (an account that does not exist).
    bool report_unlock(const Settings& settings) {
        // With the gate's own password there is no account to look up and PAM plays no part, so
        // the answer is complete here.
        if (settings.unlock == UnlockSource::password) {
            context_.out << "Unlock:        the gate's own password (\"password\", hashed with "
                         << hash_method_name(settings.password_hash) << ")\n";
            return true;
        }
        // An empty account name stands for the user the gate runs as. The lookup fills in the name
        // to show, or a problem that makes the check fail.
        const UnlockAccount account = find_unlock_account(settings.account);
        if (!account.problem.empty()) {
            context_.err << kProgram << ": " << settings_message(settings.path, account.problem)
                         << "\n";
            return false;
        }
        context_.out << "Unlock:        the password of account " << account.name
                     << (settings.account.empty() ? " (the user the gate runs as)" : "")
                     << ", checked by PAM service " << kPamService << "\n";
        // The error code keeps exists() from throwing. The result only chooses the line to print:
        // a missing service file does not fail the check, because PAM has its fallback.
        std::error_code error;
        if (std::filesystem::exists(kPamServiceFile, error)) {
            context_.out << "PAM service:   " << kPamServiceFile << " exists\n";
        } else {
            context_.out << "PAM service:   " << kPamServiceFile
                         << " is missing: PAM checks with its fallback service \"other\", "
                            "which may refuse every password; reinstall the package\n";
        }
        return true;
    }

    // Without a file of the user's own and without the system-wide one, the gate looks
    // for the system-wide file; the way out is the user's file, which the password and
    // exit-key commands create, so that is the one to name.
    std::optional<int> no_settings_anywhere(const CommandLine& line) {
        const std::filesystem::path found = target_for_reading(line);
        std::error_code error;
        // nullopt lets the command go on to read the file. The link itself is looked at, not its
        // target, so a dangling link counts as present and is left for the reader to report. With
        // --config the user named the file, and the ordinary message about that file fits.
        if (line.config || found != kSystemSettingsFile ||
            std::filesystem::symlink_status(found, error).type() !=
                std::filesystem::file_type::not_found) {
            return std::nullopt;
        }
        std::filesystem::path own;
        try {
            own = user_settings_file(context_.env);
        } catch (const SettingsError&) {
            return std::nullopt;  // no home folder: the usual message says what is missing
        }
        // The two are equal when ACCESSGATE_CONFIG names the system-wide file; a "neither ... nor"
        // message would then give the same path twice.
        if (own == found) {
            return std::nullopt;
        }
        context_.err << kProgram << ": no settings file: neither " << own.string() << " nor "
                     << found.string() << " exists; \"accessgate-setup password\" and "
                     << "\"accessgate-setup exit-key KEY\" create " << own.string() << "\n";
        return setup_status::kFailed;
    }

    // Whether the gate would start with the file as it now is, and why not.
    void report_gate_verdict(const std::filesystem::path& path) {
        // Loads the file from disk again instead of judging the table in memory, so the mode and
        // folder the write left behind are part of the verdict.
        try {
            const Settings settings = load_settings(path);
            if (settings.unlock == UnlockSource::account) {
                if (const UnlockAccount account = find_unlock_account(settings.account);
                    !account.problem.empty()) {
                    // Thrown to reach the handler below, so that an account problem and a loading
                    // problem are worded alike.
                    throw SettingsError(settings_message(path, account.problem));
                }
            }
            context_.out << "The gate would start with these settings.\n";
        } catch (const SettingsError& e) {
            context_.err << kProgram << ": the gate would not start yet: " << e.what() << "\n";
        }
    }

    // The values come from a default-built SoundSettings, so a change to those defaults reaches
    // newly created files without an edit here. An existing "sound" table is replaced whole, not
    // merged.
    static void add_sound_defaults(toml::table& table) {
        const SoundSettings defaults;
        table.insert_or_assign("sound", toml::table{{"output", sound_output_name(defaults.output)},
                                                    {"volume", defaults.volume}});
    }

    // Both places that call this come before the table is changed or written, which is what makes
    // the message true. The status differs from a failure, so a caller can tell the two apart.
    int cancelled() {
        context_.err << kProgram << ": cancelled; the password is unchanged\n";
        return setup_status::kCancelled;
    }

    SetupContext& context_;
};

}  // namespace

// The Setup object lives for this one call, so nothing but the context and the settings file
// carries over between runs.
int run_setup(const std::vector<std::string>& args, SetupContext& context) {
    return Setup(context).run(args);
}

}  // namespace accessgate
