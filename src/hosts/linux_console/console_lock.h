#pragma once
// Every console locked while the gate runs, as vlock -a does. The console the gate
// shows is put into process-controlled switching (VT_PROCESS): the kernel asks before
// any switch away from it (Alt+F2, Ctrl+Alt+F2, Alt+Right, chvt), and every request is
// refused. As root, SysRq is switched off too, its value saved and put back, and the
// kernel's messages are kept off the console (its console log level lowered to the
// emergencies' and put back), so that nothing writes over the gate.
//
// Run by anyone, the gate gives everything back on every way out: by the destructor, by
// the restoring handler of the fatal signals (console_signals.h), and, for a SIGKILL, by
// the kernel, which returns a console to automatic switching when the process that held
// it is gone. Such a gate never uses VT_LOCKSWITCH: the kernel keeps that lock after its
// holder died, so a gate killed with SIGKILL would leave no console reachable.
//
// Run by the console unit (HeldUntil::unit_end), the consoles must stay held from one
// of its gates to the next, which the kernel's reset at a SIGKILL would break. That gate
// also locks switching (VT_LOCKSWITCH, root's), which blocks Alt+Fn, Ctrl+Alt+Fn and
// VT_ACTIVATE whether a process holds the console or not, and gives back only the
// console's own switching: the lock, SysRq and the kernel's messages stay as they are
// on every way out, and what to put back is in the record of held_record.h. The unit's
// end puts it back (console_release.h), whose own unit systemd stops only once no gate
// of the unit will start again.
#include <linux/vt.h>

#include <memory>
#include <string>

#include "linux_console/held_record.h"

namespace accessgate {

class ConsoleLock {
  public:
    // Who gives back the consoles: this gate, or the console unit's end.
    enum class HeldUntil { gate_end, unit_end };

    // Locks the console on `tty_fd`, which must be a Linux virtual console and the one
    // shown; `record` holds what to put back under the unit. Throws HostError with one
    // line when it can't, having changed nothing but what the unit's end puts back.
    static std::unique_ptr<ConsoleLock> take(int tty_fd, HeldUntil until = HeldUntil::gate_end,
                                             const HeldRecordFile& record = HeldRecordFile());
    ~ConsoleLock();
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;

  private:
    ConsoleLock(int fd, const vt_mode& saved) : fd_(fd), saved_mode_(saved) {}
    void switch_sysrq_off();
    void silence_kernel();
    void hold_until_unit_end(int number, const HeldRecordFile& record);

    int fd_;
    vt_mode saved_mode_;
    std::string saved_sysrq_;  // empty: SysRq left as it was
    bool kernel_silenced_ = false;
};

}  // namespace accessgate
