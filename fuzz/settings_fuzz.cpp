// parse_settings on any text: either settings that meet every rule of the file, or one
// SettingsError whose message is a single line naming the file; nothing else escapes.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "fuzz_bytes.h"
#include "password/hash_problem.h"
#include "settings/settings.h"

namespace {

using accessgate::fuzz::check;

constexpr std::string_view kOrigin = "fuzz/settings.toml";

void check_settings(const accessgate::Settings& s) {
    check(s.path == kOrigin, "settings keep their origin", s.path.string());
    check(s.exit_key >= 1, "the exit key is code 1 to 255");
    check(s.sound.volume >= 0 && s.sound.volume <= 100, "the volume is 0 to 100",
          std::to_string(s.sound.volume));
    // password_hash_problem gives an empty string when it finds nothing wrong, so a hash that
    // parse_settings took must pass it a second time here.
    check(accessgate::password_hash_problem(s.password_hash).empty(),
          "an accepted password hash has no problem", s.password_hash);
    const std::string_view output = accessgate::sound_output_name(s.sound.output);
    check(output == "auto" || output == "audio" || output == "bell" || output == "off",
          "the sound output is one of the four");
    const std::string_view colours = accessgate::display_colours_name(s.display.colours);
    check(colours == "auto" || colours == "direct" || colours == "256" || colours == "16" ||
              colours == "8",
          "the colours are one of the five");
}

// The prefix is 14 + 18 + 2 = 34 characters long, so a message needs at least 35 to say anything
// beyond the file's name. A carriage return counts as a line break just as a newline does.
void check_message(const std::string& message) {
    const std::string prefix = "settings file " + std::string(kOrigin) + ": ";
    check(message.starts_with(prefix), "the message names the file", message);
    check(message.size() > prefix.size(), "the message names a problem", message);
    check(message.find_first_of("\n\r") == std::string::npos, "the message is one line", message);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A view over the input bytes, not a copy: there is no terminating zero, zero bytes may stand
    // anywhere in the text, and size 0 gives an empty text.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        check_settings(accessgate::parse_settings(text, kOrigin));
    } catch (const accessgate::SettingsError& e) {
        // Handlers are tried in order, so this one has to stay ahead of the general ones, which
        // turn whatever reaches them into a failure.
        check_message(e.what());
    } catch (const std::exception& e) {
        check(false, "only SettingsError escapes", e.what());
    } catch (...) {
        check(false, "only SettingsError escapes", "a non-standard exception");
    }
    return 0;
}
