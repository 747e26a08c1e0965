#pragma once
// A thin wrapper over ncurses' tinfo layer (setupterm, tigetstr, tigetnum, tigetflag,
// tiparm). <term.h> defines a macro for every capability name, so it is included in
// terminfo.cpp only.
#include <memory>
#include <string>
#include <string_view>

namespace accessgate {

// One loaded terminfo entry, released on destruction. tinfo keeps the entry it reads
// from in a process-wide variable, so use one at a time, on one thread.
class TerminfoEntry {
  public:
    // nullptr when terminfo does not know `term`.
    static std::unique_ptr<TerminfoEntry> load(const std::string& term);
    ~TerminfoEntry();
    TerminfoEntry(const TerminfoEntry&) = delete;
    TerminfoEntry& operator=(const TerminfoEntry&) = delete;

    // Empty when absent or cancelled.
    std::string string(const char* capname) const;
    // -1 when absent.
    int number(const char* capname) const;
    bool flag(const char* capname) const;

  private:
    struct Handle;
    explicit TerminfoEntry(std::unique_ptr<Handle> handle);
    std::unique_ptr<Handle> handle_;
};

// tiparm with two numeric parameters (the rest zero).
std::string terminfo_expand(std::string_view cap, int p1, int p2);

}  // namespace accessgate
