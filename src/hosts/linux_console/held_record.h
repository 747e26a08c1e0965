#pragma once
// The record that the console unit's gates keep across themselves. Under the unit the
// consoles stay held from one gate to the next (a restart, a kill, a crash): switching
// locked, SysRq off, the kernel's messages off the console. What to put back at the
// unit's very end is recorded once, by the first gate, so that a later gate never takes
// the 0 that a killed gate left in SysRq for its own value. It lives in a runtime folder
// of root's alone (/run is emptied at boot, as the kernel's state is).
//
// The console log level needs no record: the kernel keeps the level saved by the first
// SYSLOG_ACTION_CONSOLE_OFF through later ones, until CONSOLE_ON puts it back. Only
// whether the messages were off already before the first gate (dmesg -D) is recorded, so
// that the end leaves them off then.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace accessgate {

struct HeldRecord {
    int console = 0;    // the console whose gate holds them now (1 to 63)
    std::string sysrq;  // /proc/sys/kernel/sysrq before the first gate, as read ("438\n")
    bool kernel_messages_off = false;  // off before the first gate, as dmesg -D leaves them

    bool operator==(const HeldRecord&) const = default;
};

// Where the record lives.
inline const char* const kHeldRecordFolder = "/run/accessgate";

// The record's text and its reading back; nullopt for a text that is not one.
std::string held_record_text(const HeldRecord& record);
std::optional<HeldRecord> parse_held_record(std::string_view text);

// The record in `folder`, which must be a folder of this user's alone (mode 700 or
// stricter, not a symbolic link), holding a regular file of this user's alone. Each
// throws HostError with one line when the folder or the file is not so, or a call fails.
class HeldRecordFile {
  public:
    explicit HeldRecordFile(std::filesystem::path folder = kHeldRecordFolder)
        : folder_(std::move(folder)) {}

    // nullopt when there is none.
    std::optional<HeldRecord> read() const;
    // Makes the folder when it is missing; the record replaced whole (never half written).
    void write(const HeldRecord& record) const;
    // Gone, or never there.
    void remove() const;

  private:
    std::filesystem::path folder_;
};

}  // namespace accessgate
