#include "settings/settings.h"

#include <toml++/toml.h>
#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "cli/options.h"
#include "password/hash_problem.h"
#include "settings/settings_exit_key.h"

// Parsing and checking the settings' TOML text; the file itself is read in
// settings_load.cpp.

namespace accessgate {
namespace {

constexpr std::int64_t kMaxVolume = 100;

// The names a string setting may take, with their values, in the order messages list them.
template <typename T, std::size_t N>
using Choices = std::array<std::pair<std::string_view, T>, N>;

constexpr Choices<UnlockSource, 2> kUnlockSources{{
    {"password", UnlockSource::password},
    {"account", UnlockSource::account},
}};

constexpr Choices<SoundSettings::Output, 5> kOutputs{{
    {"auto", SoundSettings::Output::automatic},
    {"speaker", SoundSettings::Output::speaker},
    {"audio", SoundSettings::Output::audio},
    {"bell", SoundSettings::Output::bell},
    {"off", SoundSettings::Output::off},
}};

constexpr Choices<DisplaySettings::Colours, 5> kColours{{
    {"auto", DisplaySettings::Colours::automatic},
    {"direct", DisplaySettings::Colours::direct},
    {"256", DisplaySettings::Colours::indexed256},
    {"16", DisplaySettings::Colours::ansi16},
    {"8", DisplaySettings::Colours::ansi8},
}};

constexpr Choices<DisplaySettings::Host, 5> kHosts{{
    {"auto", DisplaySettings::Host::automatic},
    {"terminal", DisplaySettings::Host::terminal},
    {"window", DisplaySettings::Host::window},
    {"fullscreen", DisplaySettings::Host::fullscreen},
    {"lock-screen", DisplaySettings::Host::lock_screen},
}};

constexpr Choices<Aspect, 2> kAspects{{
    {"square", Aspect::square},
    {"4:3", Aspect::crt_4_3},
}};

constexpr Choices<Scale, 3> kScales{{
    {"auto", Scale::automatic},
    {"whole", Scale::whole},
    {"fit", Scale::fit},
}};

// "\"a\", \"b\" or \"c\"".
template <typename T, std::size_t N>
std::string listed(const Choices<T, N>& choices) {
    std::string out;
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0) {
            out += i + 1 == N ? " or " : ", ";
        }
        out += "\"" + std::string(choices[i].first) + "\"";
    }
    return out;
}

template <typename T, std::size_t N>
std::string_view name_of(const Choices<T, N>& choices, T value) {
    for (const auto& [name, v] : choices) {
        if (v == value) {
            return name;
        }
    }
    return choices[0].first;
}

const char* type_name(toml::node_type type) {
    switch (type) {
        case toml::node_type::table:
            return "a table";
        case toml::node_type::array:
            return "an array";
        case toml::node_type::string:
            return "a string";
        case toml::node_type::integer:
            return "an integer";
        case toml::node_type::floating_point:
            return "a floating-point number";
        case toml::node_type::boolean:
            return "a boolean";
        case toml::node_type::date:
            return "a date";
        case toml::node_type::time:
            return "a time";
        case toml::node_type::date_time:
            return "a date-time";
        case toml::node_type::none:
            break;
    }
    return "nothing";
}

// One line: the parser's descriptions, and keys or values from the file with escaped
// line ends, may hold control characters; they are shown as escapes.
std::string one_line(std::string_view text) {
    std::string flat(text);
    std::replace_if(
        flat.begin(), flat.end(), [](char c) { return c == '\n' || c == '\r'; }, ' ');
    return shown_argument(flat);
}

class Checker {
  public:
    explicit Checker(const std::filesystem::path& origin) : origin_(origin) {}

    [[noreturn]] void fail(std::string_view problem) const {
        throw SettingsError(settings_message(origin_, problem));
    }

    void refuse_unknown_keys(const toml::table& table,
                             std::initializer_list<std::string_view> known,
                             std::string_view where) const {
        for (const auto& [key, node] : table) {
            bool found = false;
            for (const std::string_view name : known) {
                found = found || key.str() == name;
            }
            if (!found) {
                fail("unknown key '" + std::string(key.str()) + "'" + std::string(where));
            }
        }
    }

    // The node under `key`, which must have type T; null when it is absent.
    template <typename T>
    const toml::value<T>* typed(const toml::table& table, std::string_view key,
                                std::string_view label, const char* wanted) const {
        const toml::node* node = table.get(key);
        if (node == nullptr) {
            return nullptr;
        }
        const auto* value = node->as<T>();
        if (value == nullptr) {
            fail(std::string(label) + " must be " + wanted + ", not " + type_name(node->type()));
        }
        return value;
    }

    const std::string& required_string(const toml::table& table, std::string_view key,
                                       std::string_view how_to_set) const {
        const auto* value =
            typed<std::string>(table, key, "'" + std::string(key) + "'", "a string");
        if (value == nullptr) {
            fail("the key '" + std::string(key) +
                 "' is missing; set it with: " + std::string(how_to_set));
        }
        return value->get();
    }

    // The table `[name]`, which is optional; its keys must be among `known`.
    const toml::table* optional_table(const toml::table& root, std::string_view name,
                                      std::initializer_list<std::string_view> known) const {
        const toml::node* node = root.get(name);
        if (node == nullptr) {
            return nullptr;
        }
        const toml::table* table = node->as_table();
        if (table == nullptr) {
            fail("'" + std::string(name) + "' must be a table, not " + type_name(node->type()));
        }
        refuse_unknown_keys(*table, known, " in [" + std::string(name) + "]");
        return table;
    }

    // A string key of `[table]` (of the file's top level when `table_name` is empty)
    // that must be one of `choices`; `value` stays when absent.
    template <typename T, std::size_t N>
    void choice(const toml::table& table, std::string_view table_name, std::string_view key,
                const Choices<T, N>& choices, T& value) const {
        const std::string label = table_name.empty()
                                      ? "'" + std::string(key) + "'"
                                      : "[" + std::string(table_name) + "] " + std::string(key);
        const auto* text = typed<std::string>(table, key, label, "a string");
        if (text == nullptr) {
            return;
        }
        for (const auto& [name, v] : choices) {
            if (text->get() == name) {
                value = v;
                return;
            }
        }
        fail(label + " must be " + listed(choices) + ", not \"" + text->get() + "\"");
    }

  private:
    const std::filesystem::path& origin_;
};

SoundSettings read_sound(const Checker& check, const toml::table& root) {
    SoundSettings sound;
    const toml::table* table = check.optional_table(root, "sound", {"output", "volume"});
    if (table == nullptr) {
        return sound;
    }
    check.choice(*table, "sound", "output", kOutputs, sound.output);
    if (const auto* volume = check.typed<std::int64_t>(*table, "volume", "[sound] volume",
                                                       "a whole number from 0 to 100")) {
        if (volume->get() < 0 || volume->get() > kMaxVolume) {
            check.fail("[sound] volume must be from 0 to 100, not " +
                       std::to_string(volume->get()));
        }
        sound.volume = static_cast<int>(volume->get());
    }
    return sound;
}

DisplaySettings read_display(const Checker& check, const toml::table& root) {
    DisplaySettings display;
    const toml::table* table =
        check.optional_table(root, "display", {"colours", "host", "aspect", "scale", "font"});
    if (table == nullptr) {
        return display;
    }
    check.choice(*table, "display", "colours", kColours, display.colours);
    check.choice(*table, "display", "host", kHosts, display.host);
    check.choice(*table, "display", "aspect", kAspects, display.aspect);
    check.choice(*table, "display", "scale", kScales, display.scale);
    if (const auto* font = check.typed<std::string>(*table, "font", "[display] font", "a string")) {
        if (font->get().empty()) {
            check.fail("[display] font must name a console font file, not be empty");
        }
        display.font = font->get();
    }
    return display;
}

ConsoleSettings read_console(const Checker& check, const toml::table& root) {
    ConsoleSettings console;
    const toml::table* table = check.optional_table(root, "console", {"lock_all"});
    if (table == nullptr) {
        return console;
    }
    if (const auto* lock_all =
            check.typed<bool>(*table, "lock_all", "[console] lock_all", "true or false")) {
        console.lock_all = lock_all->get();
    }
    return console;
}

// The account's name as the system's account tools allow it: no blank, no colon (the
// password file's separator), no control character, and not empty.
std::string account_name_problem(std::string_view name) {
    if (name.empty()) {
        return "'account' must name an account, not be empty";
    }
    for (const char c : name) {
        const auto code = static_cast<unsigned char>(c);
        if (code <= ' ' || code == 0x7f || c == ':') {
            return "'account' must be an account's name, without blanks, colons or control "
                   "characters";
        }
    }
    return {};
}

void check_password_hash(const Checker& check, const std::string& hash) {
    if (const std::string problem = password_hash_problem(hash); !problem.empty()) {
        check.fail(problem + "; set the password again with \"accessgate-setup password\"");
    }
}

// The expected password's source, and what it needs: the hash for `password`, the
// account's name (when given) for `account`.
void read_unlock(const Checker& check, const toml::table& root, Settings& settings) {
    check.choice(root, "", "unlock", kUnlockSources, settings.unlock);
    const auto* account = check.typed<std::string>(root, "account", "'account'", "a string");
    if (settings.unlock == UnlockSource::password) {
        if (account != nullptr) {
            check.fail("'account' is used only with unlock = \"account\"");
        }
        settings.password_hash =
            check.required_string(root, "password", "accessgate-setup password");
        check_password_hash(check, settings.password_hash);
        return;
    }
    if (account != nullptr) {
        if (const std::string problem = account_name_problem(account->get()); !problem.empty()) {
            check.fail(problem);
        }
        settings.account = account->get();
    }
    // A hash may stay in the file for a return to unlock = "password"; it is checked all
    // the same, so that the return does not find it broken.
    if (const auto* hash = check.typed<std::string>(root, "password", "'password'", "a string")) {
        settings.password_hash = hash->get();
        check_password_hash(check, settings.password_hash);
    }
}

}  // namespace

std::string settings_message(const std::filesystem::path& path, std::string_view problem) {
    return one_line("settings file " + path.string() + ": " + std::string(problem));
}

std::string_view unlock_source_name(UnlockSource source) {
    return name_of(kUnlockSources, source);
}

std::string_view sound_output_name(SoundSettings::Output output) {
    return name_of(kOutputs, output);
}

std::string_view display_colours_name(DisplaySettings::Colours colours) {
    return name_of(kColours, colours);
}

std::string_view display_host_name(DisplaySettings::Host host) {
    return name_of(kHosts, host);
}

Settings parse_settings(std::string_view toml_text, const std::filesystem::path& origin) {
    const Checker check(origin);
    toml::table root;
    try {
        root = toml::parse(toml_text, std::string_view(origin.string()));
    } catch (const toml::parse_error& e) {
        const toml::source_position at = e.source().begin;
        check.fail("not valid TOML at line " + std::to_string(at.line) + ", column " +
                   std::to_string(at.column) + ": " + one_line(std::string(e.description())));
    }
    check.refuse_unknown_keys(
        root, {"password", "exit_key", "unlock", "account", "sound", "display", "console"}, "");

    Settings settings;
    settings.path = origin;
    read_unlock(check, root, settings);
    const ExitKeyReading key =
        read_exit_key(check.required_string(root, "exit_key", "accessgate-setup exit-key KEY"));
    if (!key.problem.empty()) {
        check.fail(key.problem);
    }
    settings.exit_key = key.code;
    settings.sound = read_sound(check, root);
    settings.display = read_display(check, root);
    settings.console = read_console(check, root);
    return settings;
}

}  // namespace accessgate
