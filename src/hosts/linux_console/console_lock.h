#pragma once
// Every console locked while the gate runs, as vlock -a does. The console the gate
// shows is put into process-controlled switching (VT_PROCESS): the kernel asks before
// any switch away from it (Alt+F2, Ctrl+Alt+F2, Alt+Right, chvt), and every request is
// refused. As root, SysRq is switched off too, its value saved and put back, and the
// kernel's messages are kept off the console (its console log level lowered to the
// emergencies' and put back), so that nothing writes over the gate.
//
// Given back on every way out: by the destructor, by the restoring handler of the fatal
// signals (console_signals.h), and, for a SIGKILL, by the kernel, which returns a
// console to automatic switching when the process that held it is gone.
//
// VT_LOCKSWITCH is not used: the kernel keeps it after its holder died, so a gate
// killed with SIGKILL would leave no console reachable.
#include <linux/vt.h>

#include <memory>
#include <string>

namespace accessgate {

class ConsoleLock {
  public:
    // Locks the console on `tty_fd`, which must be a Linux virtual console and the one
    // shown. Throws HostError with one line when it can't, having changed nothing.
    static std::unique_ptr<ConsoleLock> take(int tty_fd);
    ~ConsoleLock();
    ConsoleLock(const ConsoleLock&) = delete;
    ConsoleLock& operator=(const ConsoleLock&) = delete;

  private:
    ConsoleLock(int fd, const vt_mode& saved) : fd_(fd), saved_mode_(saved) {}
    void switch_sysrq_off();
    void silence_kernel();

    int fd_;
    vt_mode saved_mode_;
    std::string saved_sysrq_;  // empty: SysRq left as it was
    bool kernel_silenced_ = false;
};

}  // namespace accessgate
