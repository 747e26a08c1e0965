#include "terminal/terminfo.h"

#include <curses.h>
#include <term.h>

namespace accessgate {

struct TerminfoEntry::Handle {
    TERMINAL* terminal = nullptr;
};

std::unique_ptr<TerminfoEntry> TerminfoEntry::load(const std::string& term) {
    int status = 0;
    TERMINAL* const before = cur_term;
    // With a status pointer setupterm reports failure instead of printing and exiting;
    // fd -1 keeps it from asking any terminal for its size.
    if (setupterm(term.c_str(), -1, &status) != OK || status != 1) {
        // A hardcopy entry fails once it is loaded, and is left as the current one.
        if (TERMINAL* const loaded = cur_term; loaded != nullptr && loaded != before) {
            set_curterm(before);
            del_curterm(loaded);
        }
        return nullptr;
    }
    auto handle = std::make_unique<Handle>();
    handle->terminal = cur_term;
    return std::unique_ptr<TerminfoEntry>(new TerminfoEntry(std::move(handle)));
}

TerminfoEntry::TerminfoEntry(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

TerminfoEntry::~TerminfoEntry() {
    if (cur_term == handle_->terminal) {
        set_curterm(nullptr);
    }
    del_curterm(handle_->terminal);
}

std::string TerminfoEntry::string(const char* capname) const {
    set_curterm(handle_->terminal);
    const char* value = tigetstr(capname);
    // tigetstr answers (char*)-1 for a name that is not a string capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) {
        return {};
    }
    return value;
}

int TerminfoEntry::number(const char* capname) const {
    set_curterm(handle_->terminal);
    const int value = tigetnum(capname);
    return value < 0 ? -1 : value;
}

bool TerminfoEntry::flag(const char* capname) const {
    set_curterm(handle_->terminal);
    return tigetflag(capname) > 0;
}

std::string terminfo_expand(std::string_view cap, int p1, int p2) {
    const std::string text(cap);
    // tiparm reads as many arguments as its scan of the string counts, up to nine;
    // all nine are passed, so that it never reads one that was not.
    const char* result = tiparm(text.c_str(), p1, p2, 0, 0, 0, 0, 0, 0, 0);
    return result == nullptr ? std::string() : std::string(result);
}

}  // namespace accessgate
