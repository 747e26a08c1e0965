#include "linux_console/console_release.h"

#include <linux/vt.h>
#include <sys/ioctl.h>
#include <sys/klog.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "linux_console/console_signals.h"
#include "linux_console/sysrq_file.h"
#include "os/host_error.h"

namespace accessgate {

namespace {

std::string failed(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

}  // namespace

ReleaseOutcome release_held_consoles(int control, int number, const HeldRecordFile& file) {
    ReleaseOutcome outcome;
    std::optional<HeldRecord> record;
    try {
        record = file.read();
    } catch (const HostError& error) {
        // A record that cannot be read still leaves switching locked: unlocked all the same.
        outcome.failures.push_back(error.what());
        record = HeldRecord{number, {}};
    }
    if (!record || record->console != number) {
        return outcome;
    }
    if (ioctl(control, VT_UNLOCKSWITCH, 0) != 0) {
        outcome.failures.push_back(failed("cannot unlock console switching"));
    }
    if (!record->sysrq.empty() && !write_sysrq(record->sysrq)) {
        outcome.failures.push_back(failed("cannot put SysRq back"));
    }
    // The level saved by the first gate's CONSOLE_OFF; nothing when none was saved. Off
    // before the first gate (dmesg -D), they stay off, as the administrator left them.
    if (!record->kernel_messages_off) {
        klogctl(console_signals::kConsoleOn, nullptr, 0);
    }
    if (!outcome.failures.empty()) {
        return outcome;
    }
    try {
        file.remove();
    } catch (const HostError& error) {
        outcome.failures.push_back(error.what());
        return outcome;
    }
    outcome.released = true;
    return outcome;
}

}  // namespace accessgate
