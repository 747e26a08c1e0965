// The source of the expected password in the settings: the gate's own hash (the
// default) or the account's password, with what each needs and refuses.
#include <gtest/gtest.h>

#include <string>

#include "settings/settings.h"
#include "settings_test_support.h"

namespace accessgate {
namespace {

using settings_testing::cheap_letmein_hash;

// Builds small settings texts from a table and hands each to parse_settings, which must either
// return the expected source and account or throw a SettingsError. The texts are passed in as
// strings, and this path goes along as their origin. A refusal must begin by naming it, so one
// loop and one prefix check serve all rows.
const std::filesystem::path kOrigin = "/etc/accessgate/settings.toml";

TEST(SettingsUnlock, EachSourceTakesWhatItNeedsAndRefusesTheRest) {
    // A complete TOML line with its newline, so rows can put further keys straight behind it.
    const std::string hash = "password = \"" + cheap_letmein_hash() + "\"\n";
    // In a refused row unlock and account are not compared, since the exception comes before there
    // are any Settings to look at; only fault counts there.
    const struct Case {
        std::string keys;  // before exit_key
        UnlockSource unlock;
        std::string account;
        std::string fault;  // a part of the one line; empty: accepted
    } cases[] = {
        {hash, UnlockSource::password, "", ""},
        {hash + "unlock = \"password\"\n", UnlockSource::password, "", ""},
        {"unlock = \"account\"\n", UnlockSource::account, "", ""},
        {"unlock = \"account\"\naccount = \"alice\"\n", UnlockSource::account, "alice", ""},
        // A hash kept for a return to the gate's own password is checked all the same.
        {hash + "unlock = \"account\"\n", UnlockSource::account, "", ""},
        {"password = \"$y$broken\"\nunlock = \"account\"\n", UnlockSource::account, "",
         "set the password again"},
        {"", UnlockSource::password, "", "the key 'password' is missing"},
        {"unlock = \"password\"\n", UnlockSource::password, "", "the key 'password' is missing"},
        {hash + "account = \"alice\"\n", UnlockSource::password, "",
         "'account' is used only with unlock = \"account\""},
        {"unlock = \"pam\"\n", UnlockSource::password, "",
         "'unlock' must be \"password\" or \"account\", not \"pam\""},
        {"unlock = true\n", UnlockSource::password, "", "'unlock' must be a string"},
        {"unlock = \"account\"\naccount = \"\"\n", UnlockSource::account, "", "not be empty"},
        {"unlock = \"account\"\naccount = \"al ice\"\n", UnlockSource::account, "",
         "without blanks, colons or control characters"},
        {"unlock = \"account\"\naccount = \"root:x\"\n", UnlockSource::account, "",
         "without blanks, colons or control characters"},
        {"unlock = \"account\"\naccount = 0\n", UnlockSource::account, "",
         "'account' must be a string"},
    };
    for (const Case& c : cases) {
        // Added to every row, so that a refusal comes from the keys under test and not from a
        // missing exit key.
        const std::string text = c.keys + "exit_key = \"q\"\n";
        try {
            const Settings s = parse_settings(text, kOrigin);
            EXPECT_TRUE(c.fault.empty()) << text << "accepted";
            EXPECT_EQ(s.unlock, c.unlock) << text;
            EXPECT_EQ(s.account, c.account) << text;
        } catch (const SettingsError& e) {
            const std::string line = e.what();
            // Catches a row that should have been accepted: an empty fault is found at position 0
            // of any line, so the next check alone would pass.
            EXPECT_FALSE(c.fault.empty()) << text << line;
            EXPECT_NE(line.find(c.fault), std::string::npos) << text << line;
            // With 0 as the last allowed start, rfind can match only at the very beginning of the
            // line.
            EXPECT_EQ(line.rfind("settings file " + kOrigin.string() + ": ", 0), 0u) << line;
        }
    }
}

}  // namespace
}  // namespace accessgate
