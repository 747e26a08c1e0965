#pragma once
// A window made by another client (the screen locker's) and drawn into through
// SDL_CreateWindowFrom: SDL hears of it only what its own connection selects, and it
// selects nothing on a window it did not make.
#include <SDL_video.h>

#include <memory>
#include <mutex>

struct _XDisplay;

namespace accessgate {

// Selects, on SDL's own connection, the window's exposures (posted as
// SDL_WINDOWEVENT_EXPOSED: what was covered is painted again) and its size and place
// (SDL_WINDOWEVENT_SIZE_CHANGED: the picture laid out afresh when the screen changed).
// Does nothing for a window of another video driver.
void watch_foreign_window(SDL_Window* window);

// Ends SDL's wait for events after another thread pushed one. SDL's own wake is an X
// event sent to its window with no event mask, which the server gives to the client
// that made the window: for a foreign window that is the locker, and SDL's wait goes on
// until the display next has something to say. This sends the same wake through a
// connection of its own with the exposure mask, which reaches the clients that select
// exposures on the window: SDL's connection (watch_foreign_window selects them).
class ForeignWindowWake {
  public:
    // nullptr for a window of another video driver, or where the display refuses a
    // second connection.
    static std::unique_ptr<ForeignWindowWake> open(SDL_Window* window);
    ForeignWindowWake(const ForeignWindowWake&) = delete;
    ForeignWindowWake& operator=(const ForeignWindowWake&) = delete;

    // From any thread.
    void wake();

  private:
    struct CloseDisplay {
        void operator()(_XDisplay* display) const;
    };
    using Connection = std::unique_ptr<_XDisplay, CloseDisplay>;

    ForeignWindowWake(Connection display, unsigned long window, unsigned long wake_atom);

    std::mutex mutex_;  // the connection is used by the threads that post events
    Connection display_;
    unsigned long window_;
    unsigned long wake_atom_;
};

}  // namespace accessgate
