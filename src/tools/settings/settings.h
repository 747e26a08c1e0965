#pragma once
// The gate's settings: the password's hash, the exit key of the fake crash screen and the
// sound, read from a TOML file:
//
//     password = "$y$..."   # crypt(3) hash of the 7-character password
//     exit_key = "q"        # the one key that ends the fake crash screen
//     unlock = "password"   # optional: "password" (the hash above) | "account": the
//                           # account's own password, checked through PAM
//     account = "NAME"      # optional, with unlock = "account": the account to check;
//                           # the user the gate runs as when absent
//
//     [sound]               # optional, with these defaults
//     output = "auto"       # "auto" | "speaker" | "audio" | "bell" | "off"
//     volume = 30           # 0..100
//
//     [display]             # optional, with these defaults
//     colours = "auto"      # "auto" | "direct" | "256" | "16" | "8"
//     host = "auto"         # "auto" | "terminal" | "window" | "fullscreen" | "lock-screen"
//     aspect = "square"     # "square" | "4:3": the window's picture as dots or as a CRT
//     scale = "auto"        # "auto" | "whole" | "fit": whole multiples of the picture,
//                           # or the largest size that fits; auto: fit on the whole
//                           # screen, whole multiples in a window
//     font = "..."          # the console font of the window (PSF with a Unicode table)
//
//     [console]             # optional, with this default
//     lock_all = false      # on a Linux virtual console: no switch to another one
//
// Every fault is a start-up failure: a SettingsError with one line naming the file.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/host_choices.h"
#include "core/text.h"

namespace accessgate {

struct SoundSettings {
    using Output = ToneOutput;
    Output output = Output::automatic;
    int volume = 30;  // 0..100
};

struct DisplaySettings {
    using Colours = ColourChoice;
    Colours colours = Colours::automatic;
    // Where the gate shows itself: `automatic` takes the terminal when one is attached
    // and a window otherwise; `lock_screen` locks the X session and shows it there.
    enum class Host { automatic, terminal, window, fullscreen, lock_screen };
    Host host = Host::automatic;
    accessgate::Aspect aspect = accessgate::Aspect::square;
    accessgate::Scale scale = accessgate::Scale::automatic;
    std::string font;  // empty: the window host's default console font
};

struct ConsoleSettings {
    // Every console locked while the gate runs (as --all-consoles).
    bool lock_all = false;
};

// Where the expected password comes from: the hash in the file (`password`), or the
// account's own password, which PAM checks (`account`).
enum class UnlockSource { password, account };

struct Settings {
    std::filesystem::path path;  // where they came from (for messages)
    UnlockSource unlock = UnlockSource::password;
    std::string password_hash;  // crypt(3) hash, crypt_checksalt OK; may be empty for account
    std::string account;        // unlock = "account": the account named, or empty for the
                                // user the gate runs as
    std::uint8_t exit_key = 0;  // code page 437 code 1..255
    SoundSettings sound;
    DisplaySettings display;
    ConsoleSettings console;
};

// One clear line naming the file and the problem.
class SettingsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Looks up an environment variable as getenv does: null when it is not set.
using EnvLookup = std::function<const char*(const char* name)>;
const char* process_getenv(const char* name);

inline constexpr const char* kSystemSettingsFile = "/etc/accessgate/settings.toml";

// The file the gate reads: $ACCESSGATE_CONFIG when set (and not empty), else
// $XDG_CONFIG_HOME/accessgate/settings.toml (XDG_CONFIG_HOME defaults to ~/.config) if it
// exists (a symbolic link counts, so that the gate names it rather than falling back),
// else /etc/accessgate/settings.toml.
std::filesystem::path find_settings_file(const EnvLookup& env = process_getenv);

// The user's own file, which accessgate-setup writes: $ACCESSGATE_CONFIG when set, else
// the XDG file, whether it exists or not. Throws SettingsError when there is no home.
std::filesystem::path user_settings_file(const EnvLookup& env = process_getenv);

// Reads and checks the file: it must be a regular file, not a symbolic link, opened once
// and checked on the open descriptor (settings_modes.h has the mode rules), then its
// contents as parse_settings does. Throws SettingsError.
Settings load_settings(const std::filesystem::path& path);

// The same checks on a TOML text, without the file-mode rules (accessgate-sim).
Settings parse_settings(std::string_view toml, const std::filesystem::path& origin);

// "settings file PATH: PROBLEM", the form of every SettingsError.
std::string settings_message(const std::filesystem::path& path, std::string_view problem);

// The names of the unlock sources in the file.
std::string_view unlock_source_name(UnlockSource source);
// The names of the sound outputs in the file.
std::string_view sound_output_name(SoundSettings::Output output);
// The names of the colour choices in the file.
std::string_view display_colours_name(DisplaySettings::Colours colours);
// The names of the display hosts in the file (and of --window, --fullscreen and
// --lock-screen).
std::string_view display_host_name(DisplaySettings::Host host);

}  // namespace accessgate
