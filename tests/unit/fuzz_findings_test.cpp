// Faults the fuzz targets found, kept as tests so that they stay fixed. Each case is
// the smallest input that showed the fault.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "settings/settings.h"

namespace accessgate {
namespace {

// A yescrypt hash at the cheapest cost, so that the checks get past the password.
constexpr std::string_view kHash =
    "$y$j75$EwQR9NjNl27Pwzm6RZAR./$VNDX4zm/iIrMM/xaj2xfa7Ba1kVP2w4tGj4wM0pGye1";

std::string with_password(std::string_view rest) {
    return "password = \"" + std::string(kHash) + "\"\n" + std::string(rest);
}

// A settings error is one line, whatever the file holds: TOML strings and quoted keys
// can carry escaped line ends, and a message that repeats them must not break.
TEST(FuzzFindingsSettings, ErrorMessagesStayOnOneLine) {
    struct Case {
        const char* what;
        std::string toml;
    };
    const Case cases[] = {
        {"unknown key", with_password("exit_key = \"q\"\n\"a\\nb\" = 1\n")},
        {"unknown key in [sound]", with_password("exit_key = \"q\"\n[sound]\n\"a\\rb\" = 1\n")},
        {"exit key of two characters", with_password("exit_key = \"a\\nb\"\n")},
        {"sound output", with_password("exit_key = \"q\"\n[sound]\noutput = \"bell\\n\"\n")},
    };
    for (const Case& c : cases) {
        try {
            parse_settings(c.toml, "settings.toml");
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SettingsError& e) {
            const std::string message = e.what();
            EXPECT_EQ(message.find_first_of("\n\r"), std::string::npos)
                << c.what << ": " << message;
            EXPECT_TRUE(message.starts_with("settings file settings.toml: ")) << message;
        }
    }
}

// The hash check runs crypt(3) once with the parameters the file gives, so a damaged or
// hostile hash decides how long start-up takes and how much memory it needs: the first
// hash below took 3.9 s and 2.1 GB and was accepted (every login would pay that again),
// a bcrypt cost of 31 is about two days of hashing, and "$y$j7wREZ$..." wanted more than
// 8 GB. parse_settings bounds the work factor before any hashing.
TEST(FuzzFindingsSettings, HashesWithHugeWorkFactorsAreRefusedAtOnce) {
    const char* const hashes[] = {
        "$y$j7volumE5$EZA$VNDX9zm/iIrMM/xajzxfa7Ba1kVP2w4tGj5wM0pGye1",
        "$2b$31$7hkUGj6zthQNr3YI2VilneO8VPGdZgywL8ML/Lszjk/tRrLfUpWae",
        "$y$j7wREZ$6Q9NjNl27Pwwm6RZAR./$VNDX4m/IzMirM[xaj2xfa7Ba1kVP2w4tGj4wM0peyG1",
        "$6$rounds=999999999$saltsalt$0123456789",
    };
    for (const char* hash : hashes) {
        const std::string toml = "password = \"" + std::string(hash) + "\"\nexit_key = \"q\"\n";
        EXPECT_THROW(parse_settings(toml, "settings.toml"), SettingsError) << hash;
    }
}

}  // namespace
}  // namespace accessgate
