/*
 * Decides from the printk numbers whether the console's log level is already down at its minimum.
 */
#include "linux_console/kernel_log_level.h"

#include <fstream>
#include <sstream>

namespace accessgate {

bool kernel_messages_off_in(std::string_view printk_text) {
    std::istringstream numbers{std::string(printk_text)};
    int console = 0;
    int message_default = 0;
    int least = 0;
    int console_default = 0;
    if (!(numbers >> console >> message_default >> least >> console_default)) {
        return false;
    }
    // "4 4 1 7" gives 4 <= 1, so messages are on; "1 4 1 7" gives 1 <= 1, so they are off.
    return console <= least;
}

bool kernel_messages_off() {
    std::ifstream file(kPrintkFile);
    std::ostringstream text;
    text << file.rdbuf();
    return file && kernel_messages_off_in(text.str());
}

}  // namespace accessgate
