// accessgate-setup's commands, driven directly with a scripted password source.
#include <gtest/gtest.h>

#include <pwd.h>
#include <toml++/toml.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "password/hash_limits.h"
#include "password/password_verifier.h"
#include "settings/settings.h"
#include "settings_test_support.h"
#include "setup/settings_writer.h"
#include "setup/setup.h"
#include "text_screen/cp437.h"
#include "version.h"

namespace accessgate {
namespace {

using settings_testing::cheap_letmein_hash;
using settings_testing::mode_of;
using settings_testing::read_file;
using settings_testing::settings_text;
using settings_testing::TempFolder;

// Answers the prompts with prepared lines; nullopt (a cancel) once they run out.
class ScriptedSecrets : public SecretInput {
  public:
    // The lines become this object's own, while prompts stays a reference to the caller's vector,
    // which must outlive the object; run() passes the one in its Outcome.
    ScriptedSecrets(std::deque<std::string> lines, std::vector<std::string>& prompts)
        : lines_(std::move(lines)), prompts_(prompts) {}
    std::optional<std::string> read_secret(std::string_view prompt) override {
        // Noted before the check for remaining lines, so a prompt answered by a cancel counts too:
        // with no lines prepared, the first prompt cancels and the count is 1.
        prompts_.emplace_back(prompt);
        if (lines_.empty()) {
            return std::nullopt;
        }
        std::string line = lines_.front();
        lines_.pop_front();
        return line;
    }

  private:
    std::deque<std::string> lines_;
    std::vector<std::string>& prompts_;
};

// What one run left behind. The tests expect status 0 for success, 1 for a refusal or a failed
// check, 2 for a wrong command line and 130 for a cancelled prompt.
struct Outcome {
    int status;
    std::string out;
    std::string err;
    std::vector<std::string> prompts;
};

// Runs the tool's commands inside the test process, with streams, prompts, environment and hash
// cost all supplied through a SetupContext. Each run() starts with fresh streams and a fresh
// Outcome; what carries over from one run to the next within a test is the settings file in
// folder_ and the map env_. Tests with a table of cases therefore remove or rewrite the file where
// a row must not see the one before it.
class SetupTool : public ::testing::Test {
  protected:
    // Runs accessgate-setup on `file_` with `typed` as the lines typed at its prompts.
    Outcome run(std::vector<std::string> args, std::deque<std::string> typed = {}) {
        // Declared before the context because open_secrets fills outcome.prompts through a
        // reference while the command runs.
        Outcome outcome{};
        std::ostringstream out;
        std::ostringstream err;
        // typed is copied into each ScriptedSecrets, so every call of open_secrets would start
        // again at the first line, while the prompts of all of them gather in one vector.
        SetupContext context{
            .out = out,
            .err = err,
            .open_secrets =
                [&] { return std::make_unique<ScriptedSecrets>(typed, outcome.prompts); },
            .env = [this](const char* name) -> const char* {
                // std::less<> in env_ lets the C string be looked up directly. A name not in the
                // map gives null, as getenv does for an unset variable. The pointer handed out
                // points into env_, so the map must not change during a run.
                const auto found = env_.find(name);
                return found == env_.end() ? nullptr : found->second.c_str();
            },
            .hash_cost = kCheapestYescryptCost,
        };
        outcome.status = run_setup(args, context);
        // The text is taken only after run_setup has returned, when both streams hold all that the
        // command wrote.
        outcome.out = out.str();
        outcome.err = err.str();
        return outcome;
    }

    // The order of these three members matters: file_ is built from folder_ and env_ from file_,
    // and members are initialised in the order of their declaration. The conf folder is only named
    // here, not created.
    TempFolder folder_;
    std::filesystem::path file_ = folder_.path() / "conf" / "settings.toml";
    // The environment the tool sees: only ACCESSGATE_CONFIG, unless a test says otherwise.
    std::map<std::string, std::string, std::less<>> env_{{"ACCESSGATE_CONFIG", file_.string()}};
};

// Starts without even the conf folder, so the command has to create both the folder and the file,
// each with its private mode. The two prompts are the entry and its repetition.
TEST_F(SetupTool, PasswordCreatesAPrivateFile) {
    const Outcome o = run({"password"}, {"letmein", "letmein"});
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.prompts.size(), 2u);
    EXPECT_NE(o.out.find("The password is set in " + file_.string()), std::string::npos) << o.out;
    EXPECT_EQ(mode_of(file_), "600");
    EXPECT_EQ(mode_of(file_.parent_path()), "700");
    // No exit key yet: the tool says what the gate would still miss.
    EXPECT_NE(o.err.find("accessgate-setup: the gate would not start yet: settings file " +
                         file_.string() + ": the key 'exit_key' is missing"),
              std::string::npos)
        << o.err;

    const std::string text = read_file(file_);
    EXPECT_EQ(text.find("letmein"), std::string::npos);
    // The file has no exit key yet and would be refused as it is. The key goes in front of the
    // text because there it belongs to the root table whatever follows.
    const Settings s = parse_settings("exit_key = \"q\"\n" + text, file_);
    // The default cost would give "$y$j9T$", so this prefix shows that hash_cost from the context
    // reached the hashing.
    EXPECT_TRUE(s.password_hash.starts_with("$y$j75$")) << "the cost asked for";
    EXPECT_TRUE(PasswordVerifier(s.password_hash).matches(Text("letmein")));
}

// The file begins with an md5crypt hash, a control character as exit key and keys of the test's
// own invention. Replacing the password must work from there and carry over the rest, nested
// tables and lists included.
TEST_F(SetupTool, PasswordKeepsEveryOtherKey) {
    // folder_.write opens a file but creates no folders, so conf has to exist first.
    std::filesystem::create_directories(file_.parent_path());
    folder_.write("conf/settings.toml",
                  settings_text("$1$VgMJIP1U$tMDf4CQN1KJ2nq1kXlVLt1", "\"\\u0003\"",
                                "note = \"mine\"\n[sound]\noutput = \"bell\"\nvolume = 55\n"
                                "[extra]\nlist = [1, 2]\n"),
                  0600);
    const Outcome o = run({"password"}, {"Secret1", "Secret1"});
    EXPECT_EQ(o.status, 0) << o.err;
    const toml::table table = toml::parse(read_file(file_));
    EXPECT_EQ(table["exit_key"].value<std::string>(), "\x03");
    EXPECT_EQ(table["note"].value<std::string>(), "mine");
    EXPECT_EQ(table["sound"]["output"].value<std::string>(), "bell");
    EXPECT_EQ(table["sound"]["volume"].value<int>(), 55);
    EXPECT_EQ(table["extra"]["list"][1].value<int>(), 2);
    const std::string hash = *table["password"].value<std::string>();
    EXPECT_TRUE(PasswordVerifier(hash).matches(Text("Secret1")));
    // The entry for the old hash must no longer open the gate.
    EXPECT_FALSE(PasswordVerifier(hash).matches(Text("letmein")));
}

TEST_F(SetupTool, PasswordRules) {
    // A refused entry or a mistyped repetition is asked again: each case ends with the
    // good password typed twice, and the refusal must have been said on the way.
    const struct {
        const char* what;
        std::deque<std::string> typed;
        int status;
        const char* message;  // in the output or the error output
        // A refused entry costs one prompt and a mismatch two, and the good pair adds two more:
        // "short" gives 1 + 2 = 3, the mismatch row 2 + 2 = 4. A cancelled prompt is counted as
        // well.
        std::size_t prompts;
    } cases[] = {
        {"too short",
         {"short", "letmein", "letmein"},
         0,
         "this password can't be used: it has 5 characters; the password must have exactly 7; "
         "try again\n",
         3},
        {"too long", {"letmein!", "letmein", "letmein"}, 0, "it has 8 characters", 3},
        {"comma", {"let,mei", "let,mei"}, 0, "type it inside double quotes", 2},
        {"leading blank",
         {" letmei", " letmei"},
         0,
         "At the login prompt, type it inside double quotes (\" before and after it): it starts "
         "with a blank.",
         2},
        {"quote and leading blank",
         {" let\"me", "letmein", "letmein"},
         0,
         "it starts with a blank and holds a double quote, so the login prompt can deliver it "
         "neither as typed nor inside double quotes",
         3},
        {"leading quote",
         {"\"letmei", "letmein", "letmein"},
         0,
         "it starts with a double quote",
         3},
        {"escape", {"let\x1bmei", "letmein", "letmein"}, 0, "code 27 (Escape)", 3},
        {"not code page 437",
         {"letme\u20ACn", "letmein", "letmein"},
         0,
         "a character that code page 437 does not have",
         3},
        {"not UTF-8",
         {"letme\xffn", "letmein", "letmein"},
         0,
         "a character that code page 437 does not have",
         3},
        {"mismatch",
         {"letmein", "letmeIn", "letmein", "letmein"},
         0,
         "the two entries differ; try again\n",
         4},
        {"cancelled at the first", {}, 130, "cancelled; the password is unchanged", 1},
        {"cancelled at the second", {"letmein"}, 130, "cancelled", 2},
        {"cancelled after a refusal", {"short"}, 130, "cancelled", 2},
    };
    for (const auto& c : cases) {
        // Without this, a file from the previous row would make the existence check below
        // meaningless.
        std::filesystem::remove(file_);
        const Outcome o = run({"password"}, c.typed);
        EXPECT_EQ(o.status, c.status) << c.what << ": " << o.err;
        EXPECT_NE((o.out + o.err).find(c.message), std::string::npos) << c.what << ": " << o.err;
        EXPECT_EQ(o.prompts.size(), c.prompts) << c.what;
        // A cancel must leave no file at all, not even an empty one.
        EXPECT_EQ(std::filesystem::exists(file_), c.status == 0) << c.what;
        if (c.status == 0) {
            const std::string hash =
                *toml::parse(read_file(file_))["password"].value<std::string>();
            // The last line typed is the password that was accepted. Rows with status 0 have at
            // least two lines, so back() is valid here; the row cancelled at the first prompt has
            // none. The verifier expects code page 437, hence the conversion.
            EXPECT_TRUE(PasswordVerifier(hash).matches(Text(*utf8_to_cp437(c.typed.back()))))
                << c.what;
        }
    }
}

TEST_F(SetupTool, PasswordGivesUpAfterThreeTriesAndSaysTheRuleFirst) {
    const struct {
        const char* what;
        std::deque<std::string> typed;
        // Refusals and mismatches share one limit of three tries. In the mixed row "short" takes
        // one prompt, the differing pair two and the empty entry one, which makes 4; "typed" and
        // "more" are never read.
        std::size_t prompts;
    } cases[] = {
        {"three refusals", {"short", "letmein!", "a"}, 3},
        {"three mismatches", {"letmein", "letmeIn", "letmein", "Letmein", "letmein", "x"}, 6},
        {"refusals and mismatches", {"short", "letmein", "letmeIn", "", "typed", "more"}, 4},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(file_);
        const Outcome o = run({"password"}, c.typed);
        // Giving up is a failure with status 1, unlike a cancel, which ends with 130.
        EXPECT_EQ(o.status, 1) << c.what;
        EXPECT_EQ(o.prompts.size(), c.prompts) << c.what;
        // An assertion that stops the test, because front() on an empty vector is undefined.
        ASSERT_FALSE(o.prompts.empty());
        EXPECT_EQ(o.prompts.front(), "New password for accessgate (exactly 7 characters): ");
        // One line for each failed try and nothing more. The third of them must end with the
        // closing words checked next.
        EXPECT_EQ(std::count(o.err.begin(), o.err.end(), '\n'), 3) << c.what << ": " << o.err;
        EXPECT_TRUE(o.err.ends_with("; the password is unchanged\n")) << c.what << ": " << o.err;
        EXPECT_FALSE(std::filesystem::exists(file_)) << c.what;
    }
}

// The password is typed in UTF-8, where its two umlauts take two bytes each: 9 bytes, but 7
// characters in code page 437. It is accepted only if the length is counted after the conversion.
TEST_F(SetupTool, PasswordInCodePage437) {
    const Outcome o = run({"password"}, {"pässwör", "pässwör"});
    // The lines below read the file, which exists only if the command succeeded.
    ASSERT_EQ(o.status, 0) << o.err;
    const auto hash = toml::parse(read_file(file_))["password"].value<std::string>();
    EXPECT_TRUE(PasswordVerifier(*hash).matches(Text(*utf8_to_cp437("pässwör"))));
}

// Usable lines are prepared on purpose: if the tool asked before reading the file, they would be
// taken and show up in prompts.
TEST_F(SetupTool, BrokenFileIsLeftAloneBeforeAnythingIsAsked) {
    std::filesystem::create_directories(file_.parent_path());
    folder_.write("conf/settings.toml", "password = [\n", 0600);
    const Outcome o = run({"password"}, {"letmein", "letmein"});
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("not valid TOML at line 1"), std::string::npos) << o.err;
    EXPECT_TRUE(o.prompts.empty());
    // Compared as raw text, since a file that does not parse can't be compared as a table.
    EXPECT_EQ(read_file(file_), "password = [\n");
}

TEST_F(SetupTool, ExitKey) {
    std::filesystem::create_directories(file_.parent_path());
    // Written once for all rows: each accepted key replaces the one before it, and a refused one
    // must leave a file that still loads.
    folder_.write("conf/settings.toml", settings_text(cheap_letmein_hash(), "\"q\""), 0600);
    const struct {
        const char* argument;
        int code;  // 0: refused
        const char* message;
    } cases[] = {
        {"x", 'x', "The exit key is set to \"x\""},
        {"^C", 3, "The exit key is set to ^C (code 3)"},
        {"^[", 27, "^[ (code 27)"},
        {"\u2302", 127, "\"\u2302\""},
        {"^?", 0, "can never be pressed"},
        {"é", 130, "\"é\" (code 130)"},
        {"^", '^', "\"^\""},
        {"-", '-', "\"-\""},
        {" ", ' ', "space (code 32)"},
        {"qq", 0, "the exit key \"qq\" must be exactly one character"},
        {"^@", 0, "can't be code 0"},
        {"€", 0, "is not in code page 437"},
        {"", 0, "the exit key is empty"},
    };
    for (const auto& c : cases) {
        const Outcome o = run({"exit-key", c.argument});
        // Loaded after refused rows too: load_settings throws on a file it can't accept, so a
        // refusal that damaged the file would fail the test.
        const Settings s = load_settings(file_);
        if (c.code == 0) {
            EXPECT_EQ(o.status, 1) << c.argument;
            EXPECT_NE(o.err.find(c.message), std::string::npos) << c.argument << ": " << o.err;
            // The remaining checks compare with the row's own key, which a refused row never
            // stored.
            continue;
        }
        EXPECT_EQ(o.status, 0) << c.argument << ": " << o.err;
        EXPECT_NE(o.out.find(c.message), std::string::npos) << c.argument << ": " << o.out;
        EXPECT_NE(o.out.find("The gate would start with these settings."), std::string::npos);
        EXPECT_EQ(s.exit_key, c.code) << c.argument;
        // Changing the exit key must leave the password hash exactly as it was.
        EXPECT_EQ(s.password_hash, cheap_letmein_hash());
    }
}

// The file gives no sound output, so the expected "auto" is the default, shown like a value that
// was set.
TEST_F(SetupTool, ShowNamesTheMethodNotTheHash) {
    std::filesystem::create_directories(file_.parent_path());
    folder_.write("conf/settings.toml",
                  settings_text(cheap_letmein_hash(), "\"\\u0003\"",
                                "[sound]\nvolume = 12\n[display]\ncolours = \"256\"\n"),
                  0600);
    const Outcome o = run({"show"});
    EXPECT_EQ(o.status, 0) << o.err;
    // Compared whole rather than searched, so a hash printed anywhere in the output would fail the
    // test.
    EXPECT_EQ(o.out, "Settings file: " + file_.string() +
                         "\n"
                         "Password:      set, hashed with yescrypt\n"
                         "Exit key:      ^C (code 3)\n"
                         "Sound output:  auto\n"
                         "Sound volume:  12\n"
                         "Colours:       256\n"
                         "The gate would start with these settings.\n");
}

TEST_F(SetupTool, CheckStatus) {
    std::filesystem::create_directories(file_.parent_path());
    const struct {
        const char* what;
        std::string text;
        // 0620 adds only the write bit for the group to an otherwise good file, so the refusal in
        // that row can come from nothing but the mode.
        mode_t mode;
        int status;
        const char* message;
    } cases[] = {
        {"good", settings_text(cheap_letmein_hash()), 0600, 0, "the gate would start"},
        {"group-writable", settings_text(cheap_letmein_hash()), 0620, 1,
         "can be changed by group or others"},
        {"weak hash", settings_text("U024qrgSY57rM"), 0600, 1, "weak method descrypt"},
        {"no exit key", "password = \"" + cheap_letmein_hash() + "\"\n", 0600, 1,
         "'exit_key' is missing"},
    };
    for (const auto& c : cases) {
        // Replaces the text of the previous row and sets the mode explicitly, so 0620 does not
        // linger for the rows after it.
        folder_.write("conf/settings.toml", c.text, c.mode);
        const Outcome o = run({"check"});
        EXPECT_EQ(o.status, c.status) << c.what;
        EXPECT_NE((o.out + o.err).find(c.message), std::string::npos) << c.what << ": " << o.err;
    }
    std::filesystem::remove(file_);
    const Outcome missing = run({"check"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("it does not exist"), std::string::npos) << missing.err;
    // --config wins over the environment.
    const auto other = folder_.write("other.toml", settings_text(cheap_letmein_hash()), 0600);
    // file_ was removed above and ACCESSGATE_CONFIG still names it, so status 0 can come only from
    // the other file. The two calls cover the option before and after the command, with its value
    // apart and joined by '='.
    EXPECT_EQ(run({"--config", other.string(), "check"}).status, 0);
    EXPECT_EQ(run({"check", "--config=" + other.string()}).status, 0);
}

// check says which password unlocks the gate; for an account's, which account and
// whether PAM has the gate's service file, and it fails for an account that is not there.
TEST_F(SetupTool, CheckSaysWhichPasswordUnlocks) {
    std::filesystem::create_directories(file_.parent_path());
    // Taken from the system's accounts, so that the rows hold for whichever user runs the tests.
    // The name is copied at once because a later getpwuid may overwrite its record.
    const std::string me = getpwuid(getuid())->pw_name;
    const struct {
        std::string keys;
        int status;
        // Parts that must all appear in the output. The line on the PAM service stops after the
        // path, because what follows depends on whether this machine has that file.
        std::vector<std::string> said;
    } cases[] = {
        {"password = \"" + cheap_letmein_hash() + "\"\n",
         0,
         {"Unlock:        the gate's own password (\"password\", hashed with yescrypt)\n"}},
        {"unlock = \"account\"\n",
         0,
         {"Unlock:        the password of account " + me +
              " (the user the gate runs as), checked by PAM service accessgate\n",
          "PAM service:   /etc/pam.d/accessgate "}},
        {"unlock = \"account\"\naccount = \"" + me + "\"\n",
         0,
         {"Unlock:        the password of account " + me + ", checked by PAM service"}},
        {"unlock = \"account\"\naccount = \"no-such-account-of-accessgate\"\n",
         1,
         {"unlock = \"account\": account no-such-account-of-accessgate is not in the system's "
          "accounts\n"}},
    };
    for (const auto& c : cases) {
        // The exit key is supplied for every row, so the status depends only on the source of the
        // password.
        folder_.write("conf/settings.toml", c.keys + "exit_key = \"q\"\n", 0600);
        const Outcome o = run({"check"});
        EXPECT_EQ(o.status, c.status) << c.keys << o.err;
        for (const std::string& line : c.said) {
            EXPECT_NE((o.out + o.err).find(line), std::string::npos) << c.keys << o.out << o.err;
        }
    }
}

// With no settings anywhere, show and check name the file that password and exit-key
// write, not the system-wide file the gate would have looked for.
TEST_F(SetupTool, NoSettingsAnywhereNamesTheFileToCreate) {
    // The test needs both candidate files to be absent, and it can't move the system-wide one out
    // of the way.
    if (std::filesystem::exists(kSystemSettingsFile)) {
        GTEST_SKIP() << kSystemSettingsFile << " exists on this machine";
    }
    // Replaces the whole map, which also drops ACCESSGATE_CONFIG; otherwise that variable would
    // name the file and the search would not take place.
    env_ = {{"HOME", (folder_.path() / "home").string()}};
    const std::filesystem::path own = folder_.path() / "home/.config/accessgate/settings.toml";
    for (const char* command : {"check", "show"}) {
        const Outcome o = run({command});
        EXPECT_EQ(o.status, 1) << command;
        // The whole message is compared: it lists both places that were searched, but names only
        // the user's own file as the one to create.
        EXPECT_EQ(o.err, "accessgate-setup: no settings file: neither " + own.string() +
                             " nor /etc/accessgate/settings.toml exists; \"accessgate-setup "
                             "password\" and \"accessgate-setup exit-key KEY\" create " +
                             own.string() + "\n")
            << command;
    }
    // That is the file the commands write, and then the one checked.
    ASSERT_EQ(run({"password"}, {"letmein", "letmein"}).status, 0);
    // Both commands have to run before the check: after the first one the exit key is still
    // missing and the gate would not start.
    ASSERT_EQ(run({"exit-key", "q"}).status, 0);
    const Outcome checked = run({"check"});
    EXPECT_EQ(checked.status, 0) << checked.err;
    // Naming the full path here proves that check found the file the two commands had just
    // written.
    EXPECT_EQ(checked.out,
              "Unlock:        the gate's own password (\"password\", hashed with "
              "yescrypt)\n" +
                  own.string() + ": the gate would start with these settings.\n");
    // A missing file named on purpose gets the plain message.
    const Outcome named = run({"--config", kSystemSettingsFile, "check"});
    // The file is known to be absent, or the test would have been skipped at the start. Naming it
    // with --config leaves no search to report on.
    EXPECT_NE(named.err.find("it does not exist"), std::string::npos) << named.err;
}

// Status 2 stands for a command line that can't be understood. "exit-key -- -v" gets past that
// stage and fails with 1, since "-v" is then an ordinary argument, but two characters long. Help
// is given with status 0 even beside a command whose settings file does not exist.
TEST_F(SetupTool, CommandLine) {
    const struct {
        std::vector<std::string> args;
        int status;
        const char* message;
    } cases[] = {
        {{}, 2, "accessgate-setup: no command given\nTry 'accessgate-setup --help'"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{"--frob", "check"}, 2, "accessgate-setup: unrecognized option '--frob'\nTry"},
        {{"exit-key"}, 2, "usage: accessgate-setup exit-key KEY"},
        {{"exit-key", "a", "b"}, 2, "usage: accessgate-setup exit-key KEY"},
        {{"password", "now"}, 2, "usage: accessgate-setup password"},
        {{"show", "x"}, 2, "usage: accessgate-setup show"},
        {{"check", "--config"}, 2, "option '--config' requires an argument"},
        {{"--config=", "check"}, 2, "--config needs a FILE"},
        {{"-x", "check"}, 2, "invalid option -- 'x'"},
        {{"--help"}, 0, "Usage: accessgate-setup [--config FILE] COMMAND"},
        {{"-h"}, 0, "Usage: accessgate-setup [--config FILE] COMMAND"},
        {{"check", "--help"}, 0, "Usage:"},
        // A key that looks like an option comes after the end of the options.
        {{"exit-key", "-v"}, 2, "invalid option -- 'v'"},
        {{"exit-key", "--", "-v"}, 1, "the exit key \"-v\" must be exactly one character"},
        {{"--version"}, 0, "accessgate-setup " ACCESSGATE_VERSION "\n"},
    };
    for (const auto& c : cases) {
        const Outcome o = run(c.args);
        EXPECT_EQ(o.status, c.status) << c.message;
        // Which stream is searched matters: help and version belong on the output, usage errors on
        // the error output, and text on the wrong one fails the row.
        EXPECT_NE((c.status == 0 ? o.out : o.err).find(c.message), std::string::npos)
            << c.message << ": " << o.out << o.err;
    }
}

// A link in the file's place, say one put there after the file was read: the new file
// takes the link's place, private, and the mode and the contents of what the link leads
// to count for nothing.
TEST(SettingsWriter, ALinkInTheFilesPlaceIsReplacedByAPrivateFile) {
    const TempFolder folder;
    // Given mode 0644 and a key other than the one written below, so that a mode or contents taken
    // over from the target would be noticed.
    const auto target = folder.write("shared.toml", "exit_key = \"x\"\n", 0644);
    const auto file = folder.path() / "settings.toml";
    std::filesystem::create_symlink(target, file);
    write_settings_table(file, toml::table{{"exit_key", "q"}});
    // is_symlink looks at the path itself, whereas mode_of and read_file follow links. Only this
    // check shows that the next two speak of a new file and not of the target.
    EXPECT_FALSE(std::filesystem::is_symlink(file));
    EXPECT_EQ(mode_of(file), "600");
    // toml++ writes the string with single quotes, as a TOML literal string; the value is the same
    // q.
    EXPECT_NE(read_file(file).find("exit_key = 'q'"), std::string::npos) << read_file(file);
    // Writing through the link would have changed the shared file, so its mode and its text are
    // both compared with what was set up.
    EXPECT_EQ(mode_of(target), "644");
    EXPECT_EQ(read_file(target), "exit_key = \"x\"\n");
}

}  // namespace
}  // namespace accessgate
