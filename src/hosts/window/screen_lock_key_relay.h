#pragma once
// The keys of the screen locker that runs the gate, as SDL events: a thread reads the
// locker's records from a pipe and posts each one to the event queue, so that the
// window host's one wait on SDL's queue also ends for a key. When the pipe ends (the
// locker has gone, and with it the window) it posts one last event of its own.
#include <SDL_stdinc.h>

#include <cstdint>
#include <functional>
#include <thread>

#include "os/event_fd.h"

namespace accessgate {

class ScreenLockKeyRelay {
  public:
    // Posts an event of type `event_type` per key: `user.code` 1 pressed, 0 let go,
    // `user.data1` the X keycode, `user.data2` the locker's modifier bits; `user.code`
    // kLockerGone when the pipe ends; `after_post` runs on the thread after each event
    // is in the queue. Throws HostError when the kernel refuses the thread's descriptor.
    ScreenLockKeyRelay(int keys_fd, Uint32 event_type, std::function<void()> after_post);
    ~ScreenLockKeyRelay();  // stops and joins the thread
    ScreenLockKeyRelay(const ScreenLockKeyRelay&) = delete;
    ScreenLockKeyRelay& operator=(const ScreenLockKeyRelay&) = delete;

    static constexpr int kLockerGone = -1;

  private:
    void run();
    void post(int code, std::uintptr_t data1 = 0, std::uintptr_t data2 = 0);

    int keys_fd_;
    Uint32 event_type_;
    std::function<void()> after_post_;
    EventFd quit_{"the key relay's end"};
    std::thread thread_;
};

}  // namespace accessgate
