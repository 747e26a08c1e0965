/*
 * Stores the record as a short text in a private folder and reads it back strictly. Reading,
 * writing and removing all start from open_folder, and the files are then reached by name relative
 * to that checked descriptor, so a folder swapped in at the same path later is not used for them.
 * Writing builds the text under a second name and renames it over the first, the one that reading
 * opens. A missing folder or record is an ordinary answer for read and remove; for read, a foreign
 * or damaged one throws.
 */
#include "linux_console/held_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "linux_console/virtual_console.h"
#include "os/descriptor.h"
#include "os/host_error.h"
#include "os/interrupted.h"

namespace accessgate {

namespace {

constexpr const char* kRecordName = "consoles-held";
constexpr const char* kNewRecordName = "consoles-held.new";
// Far more than a record's two short lines.
constexpr std::size_t kMostBytes = 256;
// Any permission for group or others: 0700 & 077 is 0 and passes, 0750 & 077 is 050 and is
// refused.
constexpr mode_t kOthersBits = 077;
constexpr std::string_view kMessagesOffLine = "kernel-messages off\n";

// Takes the reason from errno, so call it straight after the failed call; refuse is for findings
// that have no errno.
[[noreturn]] void fail(const std::string& what) {
    throw HostError("the record of the held consoles: " + what + ": " + std::strerror(errno));
}

[[noreturn]] void refuse(const std::string& what) {
    throw HostError("the record of the held consoles: " + what);
}

// Whether `st` is this user's alone.
bool private_to_me(const struct stat& st) {
    return st.st_uid == geteuid() && (st.st_mode & kOthersBits) == 0;
}

// The folder, opened without following a link and checked as opened; an invalid
// Descriptor when it is missing and not to be made.
Descriptor open_folder(const std::filesystem::path& folder, bool make) {
    // EEXIST is no failure: a folder already there goes through the same owner and mode check
    // below as a new one.
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        fail("cannot make " + folder.string());
    }
    Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT && !make) {
            return fd;
        }
        fail("cannot open " + folder.string());
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        fail("cannot read the owner of " + folder.string());
    }
    if (!private_to_me(st)) {
        refuse(folder.string() + " is not a folder of this user's alone");
    }
    return fd;
}

// The whole text must be the number: "12a" stops at the "a", and an empty text or one too large
// for an int gives an error; all three return nullopt.
std::optional<int> whole_number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

// Two lines: "console N" and "sysrq VALUE", VALUE as the kernel gave it (its line end
// included), and a third, "kernel-messages off", when they were off before the first
// gate (a record without it: they were on).
std::string held_record_text(const HeldRecord& record) {
    // record.sysrq must bring its own line end. Without it the next line would run on from the
    // number, and parse_held_record would refuse the text.
    return "console " + std::to_string(record.console) + "\nsysrq " + record.sysrq +
           (record.kernel_messages_off ? std::string(kMessagesOffLine) : std::string());
}

// "console 2\nsysrq 438\n" gives console 2, sysrq "438\n" and messages not off. Anything that
// departs from this form gives nullopt, so no half-understood value is ever put back.
std::optional<HeldRecord> parse_held_record(std::string_view text) {
    constexpr std::string_view kConsole = "console ";
    constexpr std::string_view kSysrq = "sysrq ";
    const std::size_t line_end = text.find('\n');
    if (!text.starts_with(kConsole) || line_end == std::string_view::npos) {
        return std::nullopt;
    }
    const auto console = whole_number(text.substr(kConsole.size(), line_end - kConsole.size()));
    const std::string_view rest = text.substr(line_end + 1);
    if (!console || *console < 1 || *console > kLastVirtualConsole || !rest.starts_with(kSysrq)) {
        return std::nullopt;
    }
    // SysRq's value is one number, as /proc/sys/kernel/sysrq gives it.
    const std::string_view after_sysrq = rest.substr(kSysrq.size());
    const std::size_t sysrq_end = after_sysrq.find('\n');
    if (sysrq_end == std::string_view::npos || !whole_number(after_sysrq.substr(0, sysrq_end))) {
        return std::nullopt;
    }
    // What follows SysRq's line is either nothing or exactly the messages line; a stray byte after
    // it makes the whole text invalid.
    const std::string_view last = after_sysrq.substr(sysrq_end + 1);
    if (!last.empty() && last != kMessagesOffLine) {
        return std::nullopt;
    }
    // The line end stays in the value: for "438\n" sysrq_end is 3 and four bytes are kept, so the
    // record compares equal to the one written.
    return HeldRecord{*console, std::string(after_sysrq.substr(0, sysrq_end + 1)), !last.empty()};
}

std::optional<HeldRecord> HeldRecordFile::read() const {
    const Descriptor folder = open_folder(folder_, false);
    if (!folder.valid()) {
        return std::nullopt;
    }
    // O_NONBLOCK keeps the open from waiting if the name is a FIFO; the S_ISREG check then refuses
    // it.
    const Descriptor fd(
        ::openat(folder.get(), kRecordName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!fd.valid()) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        fail("cannot open it");
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        fail("cannot read its owner");
    }
    if (!S_ISREG(st.st_mode) || !private_to_me(st)) {
        refuse("it is not a regular file of this user's alone");
    }
    // One read is enough for a regular file this short: "console 63", "sysrq 438" and the messages
    // line come to 41 bytes with their line ends.
    std::array<char, kMostBytes + 1> bytes{};
    const ssize_t got =
        retry_interrupted([&] { return ::read(fd.get(), bytes.data(), bytes.size()); });
    if (got < 0) {
        fail("cannot read it");
    }
    const auto record =
        parse_held_record(std::string_view(bytes.data(), static_cast<std::size_t>(got)));
    // An empty file ends here too: it is damaged, not the same as no record.
    if (!record) {
        refuse("it is damaged");
    }
    return record;
}

void HeldRecordFile::write(const HeldRecord& record) const {
    const Descriptor folder = open_folder(folder_, true);
    // A new record left by a gate killed while writing it goes first.
    if (::unlinkat(folder.get(), kNewRecordName, 0) != 0 && errno != ENOENT) {
        fail("cannot remove an unfinished record");
    }
    const std::string text = held_record_text(record);
    {
        // O_EXCL makes sure the file is a new one, so it has this user as owner and no bits for
        // others, as read demands.
        const Descriptor fd(::openat(folder.get(), kNewRecordName,
                                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.valid()) {
            fail("cannot make it");
        }
        const ssize_t written =
            retry_interrupted([&] { return ::write(fd.get(), text.data(), text.size()); });
        // A short write counts as a failure. The unfinished file keeps its second name, which read
        // never opens, and the next write unlinks it.
        if (written != static_cast<ssize_t>(text.size())) {
            fail("cannot write it");
        }
    }
    if (::renameat(folder.get(), kNewRecordName, folder.get(), kRecordName) != 0) {
        fail("cannot put it in place");
    }
}

void HeldRecordFile::remove() const {
    const Descriptor folder = open_folder(folder_, false);
    if (!folder.valid()) {
        return;
    }
    for (const char* name : {kRecordName, kNewRecordName}) {
        if (::unlinkat(folder.get(), name, 0) != 0 && errno != ENOENT) {
            fail("cannot remove it");
        }
    }
    // A folder that still holds something else is left in place without an error.
    if (::rmdir(folder_.c_str()) != 0 && errno != ENOENT && errno != ENOTEMPTY) {
        fail("cannot remove " + folder_.string());
    }
}

}  // namespace accessgate
