// The settings text: every fault is one SettingsError line naming the file.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "password/hash_problem.h"
#include "password/password_verifier.h"
#include "settings/settings.h"
#include "settings_test_support.h"

namespace accessgate {
namespace {

using settings_testing::cheap_letmein_hash;
using settings_testing::settings_text;

// Checks how settings text becomes a Settings value, and how a fault in it becomes a single-line
// SettingsError. The tests build their text with settings_text, which takes the password hash, the
// exit key as a raw TOML value and extra lines such as a [sound] table, and pass it to
// parse_settings with this path. The path is expected back in Settings::path and at the start of
// the error messages. Faults go through fault_of, which turns the exception into a string that the
// tables can compare.
const std::filesystem::path kOrigin = "/home/u/.config/accessgate/settings.toml";

// The message of the SettingsError that `text` gives, or "" when it parses.
std::string fault_of(const std::string& text) {
    try {
        // The result is dropped because only a throw matters here. An exception of another type is
        // not caught and fails the calling test.
        parse_settings(text, kOrigin);
    } catch (const SettingsError& e) {
        // The text is copied into the returned string while the exception still exists, so the
        // caller does not hold a pointer into it.
        return e.what();
    }
    return "";
}

// The exit key is handed over with its TOML quotes, which lets other tests put an unquoted number
// there. The output and volume differ from the defaults (automatic and 30), so a table that was
// ignored would show.
TEST(SettingsParse, ReadsEveryField) {
    const Settings s = parse_settings(
        settings_text(cheap_letmein_hash(), "\"x\"", "[sound]\noutput = \"bell\"\nvolume = 75\n"),
        kOrigin);
    EXPECT_EQ(s.path, kOrigin);
    EXPECT_EQ(s.password_hash, cheap_letmein_hash());
    EXPECT_EQ(s.exit_key, 'x');
    EXPECT_EQ(s.sound.output, SoundSettings::Output::bell);
    EXPECT_EQ(s.sound.volume, 75);
}

TEST(SettingsParse, SoundIsOptionalWithDefaults) {
    const Settings s = parse_settings(settings_text(cheap_letmein_hash()), kOrigin);
    EXPECT_EQ(s.sound.output, SoundSettings::Output::automatic);
    EXPECT_EQ(s.sound.volume, 30);
    // Defaults apply key by key: a [sound] table without output still gets automatic. The volume 0
    // is a real value and must not be taken for a missing one, which would give 30.
    const Settings partial = parse_settings(
        settings_text(cheap_letmein_hash(), "\"q\"", "[sound]\nvolume = 0\n"), kOrigin);
    EXPECT_EQ(partial.sound.output, SoundSettings::Output::automatic);
    EXPECT_EQ(partial.sound.volume, 0);
}

// Every key that takes one of a list of names: each accepted name gives its value (and is
// the name that accessgate-setup shows for it), the key left out gives the default, and a
// name off the list is refused with the key and the accepted names said.
TEST(SettingsParse, EveryChoiceKeyTakesItsNamesAndNoOther) {
    using Colours = DisplaySettings::Colours;
    using Host = DisplaySettings::Host;
    using Aspect = Aspect;
    using Output = SoundSettings::Output;
    // Turns the different enum types into int, so that one table and one loop can serve all the
    // keys.
    const auto as_int = [](auto value) { return static_cast<int>(value); };
    // One entry per key: where it stands in the file, how to read it from the parsed settings, how
    // to get its name back, the names it takes and one it refuses. A new choice for a key needs a
    // line in `accepted`, and the default must stay first because the loop takes it from there.
    // The refused "Off" differs from "off" only in its capital, so names are matched with their
    // case.
    const struct {
        std::string table;
        std::string key;
        std::function<int(const Settings&)> read;
        std::function<std::string_view(int)> name_of;       // null: the key's names are not shown
        std::vector<std::pair<std::string, int>> accepted;  // the default first
        std::string refused;
    } keys[] = {
        {"sound",
         "output",
         [&](const Settings& s) { return as_int(s.sound.output); },
         [](int v) { return sound_output_name(static_cast<Output>(v)); },
         {{"auto", as_int(Output::automatic)},
          {"speaker", as_int(Output::speaker)},
          {"audio", as_int(Output::audio)},
          {"bell", as_int(Output::bell)},
          {"off", as_int(Output::off)}},
         "Off"},
        {"display",
         "colours",
         [&](const Settings& s) { return as_int(s.display.colours); },
         [](int v) { return display_colours_name(static_cast<Colours>(v)); },
         {{"auto", as_int(Colours::automatic)},
          {"direct", as_int(Colours::direct)},
          {"256", as_int(Colours::indexed256)},
          {"16", as_int(Colours::ansi16)},
          {"8", as_int(Colours::ansi8)}},
         "truecolor"},
        {"display",
         "host",
         [&](const Settings& s) { return as_int(s.display.host); },
         [](int v) { return display_host_name(static_cast<Host>(v)); },
         {{"auto", as_int(Host::automatic)},
          {"terminal", as_int(Host::terminal)},
          {"window", as_int(Host::window)},
          {"fullscreen", as_int(Host::fullscreen)},
          {"lock-screen", as_int(Host::lock_screen)}},
         "x11"},
        {"display",
         "aspect",
         [&](const Settings& s) { return as_int(s.display.aspect); },
         nullptr,
         {{"square", as_int(Aspect::square)}, {"4:3", as_int(Aspect::crt_4_3)}},
         "16:9"},
        {"display",
         "scale",
         [&](const Settings& s) { return as_int(s.display.scale); },
         nullptr,
         {{"auto", as_int(Scale::automatic)},
          {"whole", as_int(Scale::whole)},
          {"fit", as_int(Scale::fit)}},
         "stretch"},
    };
    const std::string& hash = cheap_letmein_hash();
    for (const auto& k : keys) {
        // Used as a label and also as the start of the expected message, so for the aspect key the
        // error must contain: [display] aspect must be "square".
        const std::string where = "[" + k.table + "] " + k.key;
        // Builds a file whose only optional setting is the key under test; for the output key and
        // "bell" the added text is a [sound] line followed by output = "bell".
        const auto text = [&](const std::string& name) {
            return settings_text(hash, "\"q\"",
                                 "[" + k.table + "]\n" + k.key + " = \"" + name + "\"\n");
        };
        // The whole table is left out here, not just the key, and the first accepted value must
        // still come back.
        EXPECT_EQ(k.read(parse_settings(settings_text(hash), kOrigin)), k.accepted.front().second)
            << where << " left out";
        for (const auto& [name, value] : k.accepted) {
            EXPECT_EQ(k.read(parse_settings(text(name), kOrigin)), value) << where << " = " << name;
            // An entry with nullptr for name_of holds an empty std::function, which tests false;
            // calling it would throw.
            if (k.name_of) {
                // The way back: the value just parsed must give the same name, so that what is
                // shown for a setting can be written into the file again.
                EXPECT_EQ(k.name_of(value), name) << where << " = " << name;
            }
        }
        const std::string refused = fault_of(text(k.refused));
        // The first accepted name must open the list in the message and the refused one must end
        // it; the names between are compared in full in the table of faults further down.
        EXPECT_NE(refused.find(where + " must be \"" + k.accepted.front().first + "\""),
                  std::string::npos)
            << refused;
        EXPECT_TRUE(refused.ends_with("not \"" + k.refused + "\"")) << refused;
    }
}

TEST(SettingsParse, DisplayTableChoosesTheHostTheAspectAndTheFont) {
    // The empty table and the explicit "auto" must give the same result. The later cases set two
    // or three keys together, to show that each reaches its own field and that a key left out
    // keeps its default beside others that are set.
    const struct {
        std::string table;
        DisplaySettings::Host host;
        Aspect aspect;
        std::string font;
    } cases[] = {
        {"", DisplaySettings::Host::automatic, Aspect::square, ""},
        {"[display]\nhost = \"auto\"\n", DisplaySettings::Host::automatic, Aspect::square, ""},
        {"[display]\nhost = \"terminal\"\n", DisplaySettings::Host::terminal, Aspect::square, ""},
        {"[display]\nhost = \"window\"\naspect = \"4:3\"\n", DisplaySettings::Host::window,
         Aspect::crt_4_3, ""},
        {"[display]\nhost = \"fullscreen\"\naspect = \"square\"\nfont = \"/f.psf\"\n",
         DisplaySettings::Host::fullscreen, Aspect::square, "/f.psf"},
    };
    for (const auto& c : cases) {
        const Settings s =
            parse_settings(settings_text(cheap_letmein_hash(), "\"q\"", c.table), kOrigin);
        EXPECT_EQ(s.display.host, c.host) << c.table;
        EXPECT_EQ(s.display.aspect, c.aspect) << c.table;
        EXPECT_EQ(s.display.font, c.font) << c.table;
    }
    // The reverse direction, from value to the name used in the file.
    EXPECT_EQ(display_host_name(DisplaySettings::Host::fullscreen), "fullscreen");
}

// The exit key is stored as a code page 437 code, not as a Unicode code point: é is U+00E9, or
// 233, but becomes 130. Control characters can be given by value or by glyph, so code 1 comes from
// U+263A. Code 127 is reached through its glyph U+2302, because U+007F is refused as a key that
// can never be pressed.
TEST(SettingsParse, ExitKeyCodes) {
    const struct {
        const char* toml;
        int code;
    } cases[] = {
        {"\"q\"", 'q'},       {"\"Q\"", 'Q'},       {"\"\\u0003\"", 3},  // Ctrl-C by value
        {"\"\\u001F\"", 31},  {"\"\\u2302\"", 127}, {"\"\\u263A\"", 1},  // ☺, the glyph of code 1
        {"\"\\u00E9\"", 130},                                            // é
        {"\"\\u2588\"", 219},                                            // the full block
        {"\" \"", 32},        {"\"\\u00A0\"", 255},
    };
    for (const auto& c : cases) {
        const Settings s = parse_settings(settings_text(cheap_letmein_hash(), c.toml), kOrigin);
        // The codes are compared as int, so exit_key has to be an unsigned type: in a signed char
        // the code 255 would read as -1 and 219 as -37.
        EXPECT_EQ(s.exit_key, c.code) << c.toml;
    }
}

TEST(SettingsParse, EveryFaultIsOneLineNamingTheFile) {
    const std::string& hash = cheap_letmein_hash();
    // Each text has one fault, and the two required keys are otherwise valid, so no other error
    // can come first. The column in the first case is counted from 1: "exit_key = " has 11
    // characters, so the missing value is noticed at column 12. Misspelt keys such as "volum" must
    // be refused, since ignoring them would quietly leave the default in force. Types count as
    // well as values: 30.0 is no whole number, and an unquoted 256 is no colour name.
    const struct {
        const char* what;
        // The complete file. Cases that lack a required key, give the password a wrong type or
        // break the TOML itself are written out by hand; the others start from settings_text. The
        // last two hashes are a good one cut short: one loses its final 5 characters, the other
        // everything from its last '$'. Both must be reported as damaged, not as something that is
        // no hash at all.
        std::string text;
        // A part of the message that must appear somewhere in it. The prefix with the file's path
        // is checked apart, so it is not repeated in the cases.
        const char* expected;
    } cases[] = {
        {"not TOML", "password = \"x\"\nexit_key = \n", "not valid TOML at line 2, column 12"},
        {"unclosed string", "password = \"abc\n", "not valid TOML at line 1"},
        {"no password", "exit_key = \"q\"\n",
         "the key 'password' is missing; set it with: accessgate-setup password"},
        {"no exit key", "password = \"" + hash + "\"\n",
         "the key 'exit_key' is missing; set it with: accessgate-setup exit-key KEY"},
        {"password not a string", "password = 7\nexit_key = \"q\"\n",
         "'password' must be a string, not an integer"},
        {"exit key not a string", settings_text(hash, "113"),
         "'exit_key' must be a string, not an integer"},
        {"unknown key", settings_text(hash, "\"q\"", "pasword = \"x\"\n"), "unknown key 'pasword'"},
        {"unknown table", settings_text(hash, "\"q\"", "[sounds]\n"), "unknown key 'sounds'"},
        {"unknown key in sound", settings_text(hash, "\"q\"", "[sound]\nvolum = 3\n"),
         "unknown key 'volum' in [sound]"},
        {"sound not a table", settings_text(hash, "\"q\"", "sound = \"on\"\n"),
         "'sound' must be a table, not a string"},
        {"bad output", settings_text(hash, "\"q\"", "[sound]\noutput = \"loud\"\n"),
         "[sound] output must be \"auto\", \"speaker\", \"audio\", \"bell\" or \"off\", not "
         "\"loud\""},
        {"lock_all not a boolean", settings_text(hash, "\"q\"", "[console]\nlock_all = \"yes\"\n"),
         "[console] lock_all must be true or false, not a string"},
        {"unknown key in console", settings_text(hash, "\"q\"", "[console]\nlock = true\n"),
         "unknown key 'lock' in [console]"},
        {"output not a string", settings_text(hash, "\"q\"", "[sound]\noutput = 1\n"),
         "[sound] output must be a string, not an integer"},
        {"volume too high", settings_text(hash, "\"q\"", "[sound]\nvolume = 101\n"),
         "[sound] volume must be from 0 to 100, not 101"},
        {"volume negative", settings_text(hash, "\"q\"", "[sound]\nvolume = -1\n"),
         "[sound] volume must be from 0 to 100, not -1"},
        {"bad colours", settings_text(hash, "\"q\"", "[display]\ncolours = \"truecolor\"\n"),
         "[display] colours must be \"auto\", \"direct\", \"256\", \"16\" or \"8\", not "
         "\"truecolor\""},
        {"colours a number", settings_text(hash, "\"q\"", "[display]\ncolours = 256\n"),
         "[display] colours must be a string, not an integer"},
        {"unknown key in display", settings_text(hash, "\"q\"", "[display]\ncolors = \"8\"\n"),
         "unknown key 'colors' in [display]"},
        {"display not a table", settings_text(hash, "\"q\"", "display = \"auto\"\n"),
         "'display' must be a table, not a string"},
        {"volume not whole", settings_text(hash, "\"q\"", "[sound]\nvolume = 30.0\n"),
         "[sound] volume must be a whole number from 0 to 100, not a floating-point number"},
        {"bad display host", settings_text(hash, "\"q\"", "[display]\nhost = \"x11\"\n"),
         "[display] host must be \"auto\", \"terminal\", \"window\", \"fullscreen\" or "
         "\"lock-screen\", not "
         "\"x11\""},
        {"bad aspect", settings_text(hash, "\"q\"", "[display]\naspect = \"16:9\"\n"),
         "[display] aspect must be \"square\" or \"4:3\", not \"16:9\""},
        {"empty font", settings_text(hash, "\"q\"", "[display]\nfont = \"\"\n"),
         "[display] font must name a console font file, not be empty"},
        {"exit key empty", settings_text(hash, "\"\""), "the exit key is empty"},
        {"exit key two characters", settings_text(hash, "\"qq\""),
         "the exit key \"qq\" must be exactly one character"},
        {"exit key code 0", settings_text(hash, "\"\\u0000\""), "can't be code 0"},
        {"exit key Delete", settings_text(hash, "\"\\u007F\""), "can never be pressed"},
        {"exit key not in code page 437", settings_text(hash, "\"\\u20AC\""),
         "(U+20AC) is not in code page 437"},
        {"empty hash", settings_text(""), "the password hash is empty"},
        {"locked hash", settings_text("!"), "the password is not a crypt(3) hash"},
        {"password in the clear", settings_text("letmein"), "the password is not a crypt(3) hash"},
        {"MD5 hash", settings_text("$1$VgMJIP1U$tMDf4CQN1KJ2nq1kXlVLt1"),
         "the password hash uses the weak method md5crypt; set the password again with "
         "\"accessgate-setup password\""},
        {"DES hash", settings_text("U024qrgSY57rM"),
         "the password hash uses the weak method descrypt"},
        {"truncated hash", settings_text(hash.substr(0, hash.size() - 5)),
         "the password hash is damaged"},
        {"salt without hash", settings_text(hash.substr(0, hash.rfind('$'))),
         "the password hash is damaged"},
    };
    for (const auto& c : cases) {
        const std::string message = fault_of(c.text);
        // This also catches a text that parses after all: fault_of then gives "", which cannot
        // start with the prefix.
        EXPECT_TRUE(message.starts_with("settings file " + kOrigin.string() + ": "))
            << c.what << ": " << message;
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.what << ": " << message;
        // Holds for the TOML syntax errors too, whose wording must be brought down to one line
        // before it is shown.
        EXPECT_EQ(message.find('\n'), std::string::npos) << c.what << ": " << message;
    }
}

// The prefixes select the method: $y$ is yescrypt, $gy$ gost-yescrypt, $6$ SHA-512 crypt and $2b$
// bcrypt. The hashes come from another program, so they show that files made without this
// project's own hashing are accepted.
TEST(SettingsParse, StrongMethodsFromMkpasswdPass) {
    // Made by Debian's mkpasswd from "letmein" (yescrypt is its default).
    const char* hashes[] = {
        "$y$j9T$JUO5q2CWdCDS7fYhKG7VF.$3WlEM7fBmCx2byfGCq6sZqZX4UeAp5uWAWUnVF4/eD.",
        "$gy$j9T$4IIUAhxY2SwBwSuNLdPPP.$2WAcSOEnPXl2M.lfwFAkKLNzx2CRVomPeMRQVQXr8I0",
        ("$6$upt6htG3eQQQZYwa$6oZ2qH3g5.otd/AWzHLRXGKrCLO1I5xgz61pKv7a7TsaQazCN5cFnrUHxOJPBx."
         "KcXS.VhqGg0yJauqu23Z3P0"),
        "$2b$05$4eLGOAlFrAUBPmbFqITR3.1rwGkUYl4ns2l68ZM1eVVJzmYU/H7l.",
    };
    for (const char* hash : hashes) {
        EXPECT_EQ(fault_of(settings_text(hash)), "") << hash;
        // Parsing alone does not show that the hash can be used. Here the password is hashed again
        // with the salt and cost held in the string, and the results must agree.
        EXPECT_TRUE(PasswordVerifier(hash).matches(Text("letmein"))) << hash;
    }
}

TEST(SettingsParse, DemoFileHoldsLetmeinAndQ) {
    const std::filesystem::path demo =
        std::filesystem::path(ACCESSGATE_SOURCE_DIR) / "examples/demo-settings.toml";
    // The demo file's own path is passed as the origin, so a fault in it would be reported under
    // its real name.
    const Settings s = parse_settings(settings_testing::read_file(demo), demo);
    EXPECT_EQ(s.exit_key, 'q');
    EXPECT_EQ(hash_method_name(s.password_hash), "yescrypt");
    // The password is checked by matching, because the hash holds a salt and cannot be compared
    // with a fixed string made from "letmein".
    EXPECT_TRUE(PasswordVerifier(s.password_hash).matches(Text("letmein")));
}

// Without a [console] table the value must be false. It takes a bare TOML true; a quoted word such
// as "yes" is refused in the table of faults above.
TEST(SettingsParse, ConsoleLockAll) {
    EXPECT_FALSE(parse_settings(settings_text(cheap_letmein_hash()), kOrigin).console.lock_all);
    const std::string lock_all =
        settings_text(cheap_letmein_hash(), "\"q\"", "[console]\nlock_all = true\n");
    EXPECT_TRUE(parse_settings(lock_all, kOrigin).console.lock_all);
}

}  // namespace
}  // namespace accessgate
