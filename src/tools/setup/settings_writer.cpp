/*
 * Turns the settings file into a TOML table and a table back into the file, reporting parse and
 * write failures as SettingsError with the path in the message. A caller reads, changes and writes
 * the same table, since writing replaces the whole file and a key left out of the table is gone.
 */
#include "setup/settings_writer.h"

#include <sstream>
#include <string>

#include "os/file_error.h"
#include "os/replace_file.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

namespace accessgate {

toml::table read_settings_table(const std::filesystem::path& path) {
    const std::optional<SettingsFileText> file = read_settings_file(path, true);
    if (!file) {
        // A file that holds no keys gives the same empty table, so callers can't tell the two
        // apart.
        return {};
    }
    try {
        return toml::parse(file->text, std::string_view(path.string()));
    } catch (const toml::parse_error& e) {
        throw SettingsError(settings_message(
            path, "not valid TOML at line " + std::to_string(e.source().begin.line) + ", column " +
                      std::to_string(e.source().begin.column) + ": " +
                      std::string(e.description()) + "; fix or remove it first"));
    }
}

void write_settings_table(const std::filesystem::path& path, const toml::table& table) {
    std::ostringstream text;
    text << "# accessgate settings; change them with accessgate-setup\n" << table << "\n";
    try {
        replace_file(path, text.str(), ".settings.toml.");
    } catch (const FileError& error) {
        throw SettingsError(settings_message(path, error.what()));
    }
}

}  // namespace accessgate
