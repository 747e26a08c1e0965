// Finding and reading the settings file: where it is, and the file-mode rules.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>

#include "settings/settings.h"
#include "settings/settings_modes.h"
#include "settings_test_support.h"

namespace accessgate {
namespace {

using settings_testing::cheap_letmein_hash;
using settings_testing::settings_text;
using settings_testing::TempFolder;

// Plain numbers handed to the rule check, so all the owner cases can be tested without being root
// or creating such users. The messages below quote 1001.
constexpr uid_t kRoot = 0;
constexpr uid_t kUser = 1000;
constexpr uid_t kOther = 1001;

TEST(SettingsModes, Rules) {
    // With both read and write bits open, as in 660, the message is about the change and not the
    // reading. The advised mode follows the owner: 600 for a user's file, 644 for root's, which
    // others may read. A sticky folder gets other advice than chmod.
    const struct {
        const char* what;
        OwnerAndMode file;
        OwnerAndMode folder;
        uid_t me;
        const char* problem;  // a part of it, or "" when the gate may read the file
    } cases[] = {
        {"user file 600", {kUser, 0600}, {kUser, 0700}, kUser, ""},
        {"user file 400", {kUser, 0400}, {kUser, 0755}, kUser, ""},
        {"user file 640",
         {kUser, 0640},
         {kUser, 0700},
         kUser,
         "the file can be read by group or others (mode 640); run: chmod 600 /c/settings.toml"},
        {"user file 644",
         {kUser, 0644},
         {kUser, 0700},
         kUser,
         "read by group or others (mode 644)"},
        {"user file 604", {kUser, 0604}, {kUser, 0700}, kUser, "read by group or others"},
        {"user file 660",
         {kUser, 0660},
         {kUser, 0700},
         kUser,
         "the file can be changed by group or others (mode 660); run: chmod 600 /c/settings.toml"},
        {"user file 602", {kUser, 0602}, {kUser, 0700}, kUser, "changed by group or others"},
        {"root file 644 for a user", {kRoot, 0644}, {kRoot, 0755}, kUser, ""},
        {"root file 644 for root", {kRoot, 0644}, {kRoot, 0755}, kRoot, ""},
        {"root file 664",
         {kRoot, 0664},
         {kRoot, 0755},
         kUser,
         "changed by group or others (mode 664); run: chmod 644 /c/settings.toml"},
        {"root file 646", {kRoot, 0646}, {kRoot, 0755}, kUser, "changed by group or others"},
        {"user file in a root folder", {kUser, 0600}, {kRoot, 0755}, kUser, ""},
        {"another user's file",
         {kOther, 0600},
         {kUser, 0700},
         kUser,
         "the file belongs to another user (uid 1001); it must belong to you or to root"},
        {"another user's file for root",
         {kOther, 0600},
         {kOther, 0700},
         kRoot,
         "its folder /c belongs to another user (uid 1001)"},
        {"folder group-writable",
         {kUser, 0600},
         {kUser, 0770},
         kUser,
         "its folder /c can be changed by group or others (mode 770); run: chmod go-w /c"},
        {"folder writable by all, sticky",
         {kUser, 0600},
         {kRoot, 01777},
         kUser,
         "its folder /c can be changed by group or others (mode 1777); keep the file in a "
         "folder of your own"},
        {"another user's folder",
         {kUser, 0600},
         {kOther, 0700},
         kUser,
         "its folder /c belongs to another user (uid 1001)"},
    };
    for (const auto& c : cases) {
        const std::string problem =
            settings_mode_problem("/c/settings.toml", c.file, "/c", c.folder, c.me);
        // An empty expectation must match exactly; searching for an empty string would succeed in
        // any message and hide a wrong refusal.
        if (*c.problem == '\0') {
            EXPECT_EQ(problem, "") << c.what;
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << c.what << ": " << problem;
        }
    }
}

// The message of load_settings's SettingsError, or "" when it loads.
std::string load_fault(const std::filesystem::path& path) {
    // Only a SettingsError becomes text. Any other exception passes through and fails the calling
    // test.
    try {
        load_settings(path);
    } catch (const SettingsError& e) {
        return e.what();
    }
    return "";
}

// GoogleTest makes a new fixture for each test, so every test starts with its own folder.
class SettingsLoad : public ::testing::Test {
  protected:
    TempFolder folder_;
    // Valid content, so that a refusal in the tests using it comes from the file or folder and not
    // from the text inside.
    const std::string good_ = settings_text(cheap_letmein_hash());
};

TEST_F(SettingsLoad, ReadsAPrivateFile) {
    const auto path = folder_.write("settings.toml", good_, 0600);
    const Settings s = load_settings(path);
    EXPECT_EQ(s.path, path);
    EXPECT_EQ(s.exit_key, 'q');
    // Relies on the helper giving the same hash on each call, since good_ was built from an
    // earlier one.
    EXPECT_EQ(s.password_hash, cheap_letmein_hash());
}

TEST_F(SettingsLoad, RefusesFilesOthersCouldChange) {
    // The tests run as root here, so a file of their own is root's: readable by all is fine.
    const bool root = ::geteuid() == kRoot;
    const auto readable = folder_.write("readable.toml", good_, 0644);
    // For root the message must be empty, for an ordinary user it must not be; one comparison
    // covers both.
    EXPECT_EQ(load_fault(readable).empty(), root) << load_fault(readable);

    // Write access for the group is refused for either owner, but the advised mode differs (600 or
    // 644), so the expected text stops at "chmod".
    const auto writable = folder_.write("writable.toml", good_, 0664);
    EXPECT_NE(load_fault(writable).find("can be changed by group or others (mode 664); run: chmod"),
              std::string::npos)
        << load_fault(writable);

    ::chmod(folder_.path().c_str(), 0770);
    // The file itself is private, which leaves the folder's mode 770 as the only reason to refuse.
    const auto ok_file = folder_.write("settings.toml", good_, 0600);
    EXPECT_NE(load_fault(ok_file).find("its folder " + folder_.path().string() +
                                       " can be changed by group or others (mode 770)"),
              std::string::npos)
        << load_fault(ok_file);
    ::chmod(folder_.path().c_str(), 0700);
}

TEST_F(SettingsLoad, RefusesWhatIsNotARegularFile) {
    // The target would load if named directly, so the refusal below can only be about the link.
    const auto target = folder_.write("target.toml", good_, 0600);
    const auto link = folder_.path() / "link.toml";
    std::filesystem::create_symlink(target, link);
    EXPECT_NE(load_fault(link).find("it is a symbolic link"), std::string::npos)
        << load_fault(link);

    // Opening a FIFO for reading normally waits for a writer. There is none here, so a loader that
    // opened it in the ordinary way would hang this test.
    const auto fifo = folder_.path() / "fifo.toml";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_NE(load_fault(fifo).find("it is not a regular file"), std::string::npos)
        << load_fault(fifo);

    std::filesystem::create_directory(folder_.path() / "dir.toml");
    EXPECT_NE(load_fault(folder_.path() / "dir.toml").find("not a regular file"),
              std::string::npos);
}

TEST_F(SettingsLoad, MissingFileAndFolder) {
    const auto missing = folder_.path() / "none.toml";
    // Compares the whole message, as it tells the user which command creates the file.
    EXPECT_EQ(load_fault(missing), "settings file " + missing.string() +
                                       ": it does not exist; create it with \"accessgate-setup "
                                       "password\"");
    // A missing folder must give the same message as a missing file, though the folder's mode
    // can't be looked up then.
    EXPECT_NE(load_fault(folder_.path() / "no/none.toml").find("it does not exist"),
              std::string::npos);
}

TEST_F(SettingsLoad, ContentFaultsNameTheFile) {
    // The array is left open, so the file passes the mode checks and fails in the parser.
    const auto path = folder_.write("settings.toml", "password = [\n", 0600);
    EXPECT_TRUE(
        load_fault(path).starts_with("settings file " + path.string() + ": not valid TOML at line"))
        << load_fault(path);
    // 70000 bytes exceed the limit of 65536. A line of # signs is a valid TOML comment, so size is
    // the only thing wrong with it.
    const auto huge = folder_.write("huge.toml", std::string(70000, '#'), 0600);
    EXPECT_NE(load_fault(huge).find("larger than 64 KiB"), std::string::npos);
}

// An environment of its own for each case.
EnvLookup environment(std::map<std::string, std::string> values) {
    // The lambda owns the map, so the pointers it returns stay valid as long as the lookup itself
    // lives. An unset name gives null, as getenv does.
    return [values = std::move(values)](const char* name) -> const char* {
        const auto it = values.find(name);
        return it == values.end() ? nullptr : it->second.c_str();
    };
}

TEST_F(SettingsLoad, FindsTheFile) {
    const std::string home = folder_.path() / "home";
    const std::string xdg = folder_.path() / "xdg";
    const std::filesystem::path home_file = home + "/.config/accessgate/settings.toml";
    const std::filesystem::path xdg_file = xdg + "/accessgate/settings.toml";

    // Nothing exists yet: the system-wide file.
    EXPECT_EQ(find_settings_file(environment({{"HOME", home}})), kSystemSettingsFile);
    // This function only says where the user's file belongs, so it names the path before the file
    // exists; find_settings_file() falls back to the system-wide one.
    EXPECT_EQ(user_settings_file(environment({{"HOME", home}})), home_file);
    EXPECT_EQ(user_settings_file(environment({{"HOME", home}, {"XDG_CONFIG_HOME", xdg}})),
              xdg_file);

    std::filesystem::create_directories(home_file.parent_path());
    folder_.write("home/.config/accessgate/settings.toml", good_);
    std::filesystem::create_directories(xdg_file.parent_path());
    // A plain exists() follows links and would call this one missing, so the search has to look at
    // the link itself to return xdg_file below.
    std::filesystem::create_symlink("/nowhere", xdg_file);  // a dangling link counts

    // A non-empty ACCESSGATE_CONFIG wins without a check that the file exists. In the last case
    // HOME's file exists but is passed over: once XDG_CONFIG_HOME is absolute it replaces HOME's
    // .config, and the next step is the system-wide file.
    const struct {
        const char* what;
        std::map<std::string, std::string> env;
        std::filesystem::path expected;
    } cases[] = {
        {"ACCESSGATE_CONFIG, even missing",
         {{"ACCESSGATE_CONFIG", "/no/such.toml"}, {"HOME", home}},
         "/no/such.toml"},
        {"empty ACCESSGATE_CONFIG is unset",
         {{"ACCESSGATE_CONFIG", ""}, {"HOME", home}},
         home_file},
        {"HOME's .config", {{"HOME", home}}, home_file},
        {"XDG_CONFIG_HOME first", {{"HOME", home}, {"XDG_CONFIG_HOME", xdg}}, xdg_file},
        {"relative XDG_CONFIG_HOME ignored",
         {{"HOME", home}, {"XDG_CONFIG_HOME", "xdg"}},
         home_file},
        {"XDG folder without the file",
         {{"HOME", home}, {"XDG_CONFIG_HOME", folder_.path() / "empty"}},
         kSystemSettingsFile},
    };
    for (const auto& c : cases) {
        // The temporary lookup lives until the end of this full expression, so its strings outlast
        // the search.
        EXPECT_EQ(find_settings_file(environment(c.env)), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace accessgate
