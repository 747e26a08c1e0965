#pragma once
// The window host: the text screen as the VGA drew it, in an SDL window or full
// screen, with the keyboard as the PC's BIOS read it. Time, the clock side's timer
// thread and the speaker's audio come from the host kit. One wait on
// SDL's event queue per sleep covers keys, window events, timer ticks and signals (the
// last two posted as events), with a deadline that is the sooner of the caller's and
// the next blink change; the display is read for events only in that wait. A frame is
// drawn only where the screen or a blink phase changed, so a still screen with a
// blinking cursor wakes the program once per cursor phase. Closing the window is
// refused: only the program's own end closes it. Run by the screen locker, it draws
// into the locker's window instead of one of its own and takes its keys from the
// locker alone.
#include <SDL_events.h>
#include <SDL_video.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "core/host.h"
#include "core/stamped_key_queue.h"
#include "host_kit/host_kit.h"
#include "host_kit/kit_host.h"
#include "os/host_clock.h"
#include "text_screen/vga_palette.h"
#include "window/pc_keyboard.h"
#include "window/picture_layout.h"
#include "window/vga_font.h"
#include "window/vga_frame.h"

namespace accessgate {

class ScreenLockKeyRelay;
class ForeignWindowWake;
class XShmPixels;
class SignalThread;

struct WindowHostOptions {
    bool fullscreen = false;
    Aspect aspect = Aspect::square;
    Scale scale = Scale::automatic;  // automatic: fit a whole screen, whole multiples else
    std::filesystem::path font = kDefaultConsoleFont;
    bool sound = true;  // the speaker on the audio device, when one opens
    int volume = 30;    // percent, 0..100
    // Run by the screen locker: the X window to draw into (0: a window of its own), and
    // the descriptor its keys come on. Keys from the display are then ignored.
    unsigned long locker_window = 0;
    int locker_keys_fd = -1;
};

// The window host's type-ahead, as many keys as the terminal's own input queue holds
// bytes.
inline constexpr std::size_t kWindowTypeAheadKeys = 4096;

class WindowHost : public KitHost {
  public:
    // Reads the font, then opens the window; throws HostError with one line when either
    // fails, before anything is shown. Call block_host_signals() first in main.
    static std::unique_ptr<WindowHost> open(const WindowHostOptions& options);
    // The same with machine time on `clock`, which must outlive the host: a test moves
    // it on to a blink change instead of waiting for it.
    static std::unique_ptr<WindowHost> open(const WindowHostOptions& options, HostClock& clock);
    ~WindowHost() override;
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    void sleep(Periods deadline, WakeOn wake) override;
    // Each wake-up costs a context switch: one wait that ends by `latest` (at a whole
    // millisecond of SDL's, or a blink change) or at the first event, which stamps the
    // keys with their arrival.
    void sleep_late(Periods deadline, Periods latest) override { wait(deadline, latest, WakeOn{}); }
    std::optional<KeyPress> take_key(Periods at) override;
    void present(const TextScreen& screen) override;
    void close_display(const TextScreen& screen) override;

    // For tests and measurements: the window, and how many times pixels were sent to it.
    SDL_Window* window() const { return window_.get(); }
    std::uint64_t frames_shown() const { return frames_shown_; }

  private:
    struct WindowDeleter {
        void operator()(SDL_Window* window) const { SDL_DestroyWindow(window); }
    };

    static std::unique_ptr<WindowHost> open_on(const WindowHostOptions& options, HostClock* clock);
    WindowHost(const WindowHostOptions& options, VgaFont font, HostClock* clock);
    void open_window(const WindowHostOptions& options);
    void open_locker_window(unsigned long window);
    void clear_window();
    void handle(const SDL_Event& event);
    void handle_signal(int signo);
    void handle_locker_key(const SDL_UserEvent& event);
    void take_queued_events();
    // Waits for the next event until some time from `earliest` to `latest`.
    void wait_for_event(Periods earliest, Periods latest);
    // SDL_PushEvent from another thread, then wake_sdl_wait.
    void push_from_thread(SDL_Event& event);
    // After another thread pushed an event: the wake a foreign window needs (SDL's own
    // goes to the window's maker).
    void wake_sdl_wait();
    // sleep() with room to end late: from `earliest` to `latest`.
    void wait(Periods earliest, Periods latest, WakeOn wake);
    bool woken(WakeOn wake);
    // The window's pixels as drawn in: the shared memory of x_pixels_, or SDL's surface.
    struct Canvas {
        std::uint8_t* pixels;
        int pitch;
        int width;
        int height;
    };
    std::optional<Canvas> canvas();
    std::uint32_t pixel_of(Rgb colour);
    void show();
    void lay_out(const Canvas& canvas);

    VgaFont font_;
    VgaFrame frame_;
    Aspect aspect_;
    Scale scale_;
    bool video_started_ = false;
    std::unique_ptr<SDL_Window, WindowDeleter> window_;
    // On an X display of this machine, the window's pixels go through this, not SDL.
    std::unique_ptr<XShmPixels> x_pixels_;
    std::optional<PictureLayout> layout_;
    int layout_width_ = 0;
    int layout_height_ = 0;
    std::uint32_t colours_[16] = {};
    ScreenPicture shown_;
    bool shown_blinks_ = false;
    bool picture_drawn_ = false;  // frame_ holds shown_ as drawn in drawn_phase_
    BlinkPhase drawn_phase_;
    bool repaint_all_ = true;
    std::vector<SDL_Rect> rects_;  // the rectangles of a frame, kept from frame to frame
    std::uint64_t frames_shown_ = 0;
    PcKeyboard keyboard_;
    // Each key with the machine time by which it had arrived. SDL's queue holds the
    // display's events for the program, and no sender can be made to wait for it, so
    // the keys beyond a bound that nobody types ahead into are dropped, as the PC's
    // keyboard dropped the keys typed into its full buffer.
    StampedKeyQueue keys_{kWindowTypeAheadKeys};
    // When SDL last read the display's events (each wait ends as the first one comes):
    // the keys it read had arrived by then, and keys that come later are read later.
    Periods display_read_at_ = 0;
    Uint32 tick_event_ = 0;
    Uint32 signal_event_ = 0;
    Uint32 locker_key_event_ = 0;
    bool keys_from_locker_ = false;
    std::atomic<bool> tick_posted_{false};
    bool tick_seen_ = false;
    bool closed_ = false;
    // Ends SDL's wait on the locker's window after push_from_thread; nullptr otherwise.
    std::unique_ptr<ForeignWindowWake> foreign_wake_;
    // Whether the main thread is in (or about to enter) SDL's wait: only then does
    // push_from_thread send the wake.
    std::atomic<bool> in_sdl_wait_{false};
    // Posts each signal as an event of type signal_event_.
    std::unique_ptr<SignalThread> signals_;
    // Posts each of the screen locker's keys as an event of type locker_key_event_.
    std::unique_ptr<ScreenLockKeyRelay> locker_keys_;
    // Last: its timer thread posts tick_event_ and reads tick_posted_.
    HostKit kit_;
};

}  // namespace accessgate
