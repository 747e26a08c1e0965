#include "window/window_host.h"

#include <SDL.h>
#include <string.h>
#include <time.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include "os/exit_status.h"
#include "os/host_error.h"
#include "os/quiet_stderr.h"
#include "os/signal_thread.h"
#include "text_screen/vga_palette.h"
#include "window/display_loss.h"
#include "window/foreign_window.h"
#include "window/screen_lock_key_relay.h"
#include "window/x_keycodes.h"
#include "window/x_shm_pixels.h"

namespace accessgate {

namespace {

constexpr const char* kWindowTitle = "accessgate";
// The window opens at twice the VGA's size where the desktop has room for it.
constexpr int kLargestOpeningMultiple = 2;
constexpr std::int64_t kNsPerMs = 1'000'000;
// How late a blink change may be drawn: 2 ms, an eighth of the VGA's frame, leaves
// room for SDL's wait, which may end up to a millisecond before the one asked for.
constexpr Periods kBlinkLatePeriods = kInputClockHz / 500;

// The largest whole multiple of the picture, up to kLargestOpeningMultiple, that fits
// the desktop's usable area; 1 when nothing is known.
int opening_multiple(int natural_height) {
    SDL_Rect usable{};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) {
        return 1;
    }
    const int fits = std::min(usable.w / kVgaWidth, usable.h / natural_height);
    return std::clamp(fits, 1, kLargestOpeningMultiple);
}

[[noreturn]] void cannot_open_window() {
    throw HostError(std::string("cannot open a window: ") + SDL_GetError());
}

// Without a display SDL falls back to drivers that draw into memory only: a gate that
// nobody can see. They serve only where asked for by name (SDL_VIDEODRIVER, the tests).
void refuse_invisible_driver() {
    const std::string driver = SDL_GetCurrentVideoDriver();
    if ((driver == "offscreen" || driver == "dummy") && std::getenv("SDL_VIDEODRIVER") == nullptr) {
        // A display named but not reached (its server gone, or refusing) is said so.
        const char* display = std::getenv("DISPLAY");
        if (display != nullptr && *display != '\0') {
            throw HostError(std::string("cannot open a window: the display ") + display +
                            " cannot be reached");
        }
        throw HostError("cannot open a window: there is no display (DISPLAY is not set)");
    }
}

// An event taken from SDL's queue, wiped when it goes: a key's is a piece of a password.
struct WipedEvent {
    SDL_Event event{};
    WipedEvent() = default;
    WipedEvent(const WipedEvent&) = delete;
    WipedEvent& operator=(const WipedEvent&) = delete;
    ~WipedEvent() { explicit_bzero(&event, sizeof event); }
};

}  // namespace

std::unique_ptr<WindowHost> WindowHost::open(const WindowHostOptions& options) {
    return open_on(options, nullptr);
}

std::unique_ptr<WindowHost> WindowHost::open(const WindowHostOptions& options, HostClock& clock) {
    return open_on(options, &clock);
}

std::unique_ptr<WindowHost> WindowHost::open_on(const WindowHostOptions& options,
                                                HostClock* clock) {
    std::unique_ptr<WindowHost> host(new WindowHost(options, VgaFont::load(options.font), clock));
    host->open_window(options);
    if (options.sound) {
        host->kit_.open_audio(options.volume);
    }
    WindowHost* self = host.get();
    host->signals_ = std::make_unique<SignalThread>([self](int signo) {
        SDL_Event event{};
        event.type = self->signal_event_;
        event.user.code = signo;
        self->push_from_thread(event);
    });
    if (options.locker_window != 0) {
        host->keys_from_locker_ = true;
        host->locker_keys_ = std::make_unique<ScreenLockKeyRelay>(
            options.locker_keys_fd, host->locker_key_event_, [self] { self->wake_sdl_wait(); });
    }
    host->kit_.start([self] {
        // One tick event in the queue at a time: the sleeper only needs to know that
        // the clock side ran.
        if (!self->tick_posted_.exchange(true)) {
            SDL_Event event{};
            event.type = self->tick_event_;
            self->push_from_thread(event);
        }
    });
    return host;
}

WindowHost::WindowHost(const WindowHostOptions& options, VgaFont font, HostClock* clock)
    : KitHost(kit_),
      font_(font),
      frame_(font_),
      aspect_(options.aspect),
      scale_(resolved_scale(options.scale, options.fullscreen)),
      kit_(clock) {}

void WindowHost::open_window(const WindowHostOptions& options) {
    // The program watches its signals itself; a locked screen may still blank; a full
    // screen kiosk stays up when another window takes the focus.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    if (options.locker_window != 0) {
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");  // the locker's window is an X window
    }
    int started = 0;
    {
        const QuietStandardError quiet;
        started = SDL_InitSubSystem(SDL_INIT_VIDEO);
    }
    if (started != 0) {
        cannot_open_window();
    }
    video_started_ = true;
    refuse_invisible_driver();
    if (std::string(SDL_GetCurrentVideoDriver()) == "x11") {
        end_on_lost_display();
        // X11's own shared-memory framebuffer: the picture's few changed rectangles go
        // to the server as they are, where SDL would otherwise bring up OpenGL (on a
        // machine without a GPU, a software renderer with a thread per core) to copy
        // the whole window each frame.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    tick_event_ = SDL_RegisterEvents(3);
    if (tick_event_ == static_cast<Uint32>(-1)) {
        cannot_open_window();
    }
    signal_event_ = tick_event_ + 1;
    locker_key_event_ = tick_event_ + 2;
    if (options.locker_window != 0) {
        open_locker_window(options.locker_window);
        return;
    }

    const int natural_height = aspect_ == Aspect::crt_4_3 ? 540 : kVgaHeight;
    const int multiple = opening_multiple(natural_height);
    SDL_Rect place{SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kVgaWidth * multiple,
                   natural_height * multiple};
    Uint32 flags = SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) {
        // The whole display, borderless, also where no window manager acts on the full
        // screen request (a kiosk's X server running the gate alone).
        flags = SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_BORDERLESS;
        SDL_GetDisplayBounds(0, &place);
    }
    window_.reset(SDL_CreateWindow(kWindowTitle, place.x, place.y, place.w, place.h, flags));
    if (!window_) {
        cannot_open_window();
    }
    SDL_SetWindowMinimumSize(window_.get(), kVgaWidth, kVgaHeight);
    if (options.fullscreen) {
        SDL_ShowCursor(SDL_DISABLE);
    }
    clear_window();
    x_pixels_ = XShmPixels::open(window_.get());
}

void WindowHost::open_locker_window(unsigned long window) {
    window_.reset(SDL_CreateWindowFrom(reinterpret_cast<const void*>(window)));
    if (!window_) {
        cannot_open_window();
    }
    watch_foreign_window(window_.get());
    foreign_wake_ = ForeignWindowWake::open(window_.get());
    SDL_ShowCursor(SDL_DISABLE);
    clear_window();
    x_pixels_ = XShmPixels::open(window_.get());
}

void WindowHost::clear_window() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr) {
        cannot_open_window();
    }
    if (surface->format->BytesPerPixel != 4) {
        throw HostError("cannot open a window: the display has " +
                        std::to_string(surface->format->BitsPerPixel) +
                        "-bit pixels; 32-bit pixels are needed");
    }
    // Black until the program draws.
    SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    SDL_UpdateWindowSurface(window_.get());
}

WindowHost::~WindowHost() {
    kit_.shut_down();
    signals_.reset();
    locker_keys_.reset();
    foreign_wake_.reset();
    x_pixels_.reset();  // its last pictures read before the window goes
    window_.reset();
    if (video_started_) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
}

std::optional<WindowHost::Canvas> WindowHost::canvas() {
    if (x_pixels_) {
        int width = 0;
        int height = 0;
        SDL_GetWindowSize(window_.get(), &width, &height);
        if (x_pixels_->ready(std::max(width, 1), std::max(height, 1))) {
            return Canvas{x_pixels_->pixels(), x_pixels_->pitch(), x_pixels_->width(),
                          x_pixels_->height()};
        }
        // No shared memory at this size: SDL's own surface from here on.
        x_pixels_.reset();
        layout_.reset();
    }
    SDL_Surface* surface = SDL_GetWindowSurface(window_.get());
    if (surface == nullptr || surface->format->BytesPerPixel != 4) {
        return std::nullopt;
    }
    return Canvas{static_cast<std::uint8_t*>(surface->pixels), surface->pitch, surface->w,
                  surface->h};
}

std::uint32_t WindowHost::pixel_of(Rgb colour) {
    if (x_pixels_) {
        return x_pixels_->pixel_of(colour);
    }
    return SDL_MapRGB(SDL_GetWindowSurface(window_.get())->format, colour.r, colour.g, colour.b);
}

void WindowHost::lay_out(const Canvas& canvas) {
    layout_.emplace(canvas.width, canvas.height, aspect_, scale_);
    layout_width_ = canvas.width;
    layout_height_ = canvas.height;
    for (std::size_t i = 0; i < kVgaPalette.size(); ++i) {
        colours_[i] = pixel_of(kVgaPalette[i]);
    }
    const std::uint32_t black = pixel_of(Rgb{0, 0, 0});
    for (int y = 0; y < canvas.height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(
            canvas.pixels + static_cast<std::ptrdiff_t>(y) * canvas.pitch);
        std::fill(line, line + canvas.width, black);
    }
    frame_.invalidate();
    repaint_all_ = true;
}

void WindowHost::show() {
    // Most calls come between two frames: nothing to look at unless the picture, the
    // window or (for a picture that blinks) the blink phase changed.
    const BlinkPhase phase = blink_phase_at(now());
    if (!repaint_all_ && picture_drawn_ && (!shown_blinks_ || phase == drawn_phase_)) {
        return;
    }
    const std::optional<Canvas> drawn_in = canvas();
    if (!drawn_in) {
        return;
    }
    const Canvas& canvas = *drawn_in;
    if (!layout_ || canvas.width != layout_width_ || canvas.height != layout_height_) {
        lay_out(canvas);
    }
    const ChangedCells& cells = frame_.draw(shown_, phase);
    picture_drawn_ = true;
    drawn_phase_ = phase;
    if (cells.empty() && !repaint_all_) {
        return;
    }
    std::vector<SDL_Rect>& rects = rects_;
    rects.clear();
    // Whether the scrolled rows go to the display whole: not where the server moved them.
    bool scrolled_rows_sent = false;
    if (cells.scrolled_rows() > 0) {
        // The scrolled rows' pixels move as their dots did: on the X server, or in the
        // window's pixels, which then go to the display whole; where they cannot, they
        // are painted again.
        const PixelRect moved =
            layout_->covering(CellRect{1, 1, kScrollWindowRows, kScreenColumns});
        const std::vector<LineMove> moves =
            layout_->row_moves(cells.scrolled_rows(), kScrollWindowRows);
        if (x_pixels_ && !moves.empty()) {
            const PixelRect& picture = layout_->picture();
            x_pixels_->copy_lines(moves, picture.x, picture.width);
        } else {
            if (!layout_->move_rows_up(cells.scrolled_rows(), kScrollWindowRows, canvas.pixels,
                                       canvas.pitch)) {
                layout_->paint(frame_, moved, colours_, canvas.pixels, canvas.pitch);
            }
            rects.push_back({moved.x, moved.y, moved.width, moved.height});
            scrolled_rows_sent = true;
        }
    }
    for (const CellRect& row : cells) {
        const PixelRect area = layout_->covering(row);
        layout_->paint(frame_, area, colours_, canvas.pixels, canvas.pitch);
        if (!scrolled_rows_sent || row.first_row > kScrollWindowRows) {
            rects.push_back({area.x, area.y, area.width, area.height});
        }
    }
    if (repaint_all_) {
        if (x_pixels_) {
            // Lines the server moved are not moved here: all of it painted afresh.
            layout_->paint(frame_, layout_->covering(CellRect{1, 1, kScreenRows, kScreenColumns}),
                           colours_, canvas.pixels, canvas.pitch);
        }
        rects.assign(1, SDL_Rect{0, 0, canvas.width, canvas.height});
    }
    if (x_pixels_) {
        x_pixels_->send(rects);
    } else if (repaint_all_) {
        SDL_UpdateWindowSurface(window_.get());
    } else {
        SDL_UpdateWindowSurfaceRects(window_.get(), rects.data(), static_cast<int>(rects.size()));
    }
    repaint_all_ = false;
    ++frames_shown_;
}

void WindowHost::present(const TextScreen& screen) {
    if (closed_) {
        return;
    }
    const ScreenPicture picture = ScreenPicture::of(screen);
    if (picture == shown_ && !repaint_all_ && layout_) {
        return;
    }
    shown_ = picture;
    shown_blinks_ = picture.blinks();
    picture_drawn_ = false;
    show();
}

void WindowHost::close_display(const TextScreen& screen) {
    if (closed_) {
        return;
    }
    present(screen);
    // No clock-side tick may run once the program ends: the machine goes away next.
    kit_.end_clock_side();
    closed_ = true;
}

void WindowHost::handle_signal(int signo) {
    switch (signo) {
        case SIGWINCH:
        case SIGTSTP:
        case SIGCONT:
            // No terminal to resize, and a window has no job control to stop it.
            break;
        default:
            throw ProgramExit{signal_exit_status(signo)};
    }
}

void WindowHost::handle_locker_key(const SDL_UserEvent& event) {
    if (event.code == ScreenLockKeyRelay::kLockerGone) {
        // The locker has gone, and its window with it: as a display that went away.
        throw ProgramExit{exit_status::kDisplayLost};
    }
    const auto keycode = static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(event.data1));
    const auto modifiers = static_cast<std::uint8_t>(reinterpret_cast<std::uintptr_t>(event.data2));
    const SDL_Scancode scancode = scancode_of_x_keycode(keycode);
    const std::optional<KeyPress> key =
        event.code == 1 ? keyboard_.key_down(scancode, sdl_modifiers_of(modifiers))
                        : keyboard_.key_up(scancode);
    if (key) {
        keys_.push(*key, display_read_at_);
    }
}

void WindowHost::handle(const SDL_Event& event) {
    if (keys_from_locker_ && (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP)) {
        return;  // only the locker's keys, which came through its grab
    }
    switch (event.type) {
        case SDL_KEYDOWN:
            if (auto key = keyboard_.key_down(event.key.keysym.scancode, event.key.keysym.mod)) {
                keys_.push(*key, display_read_at_);
            }
            return;
        case SDL_KEYUP:
            if (auto key = keyboard_.key_up(event.key.keysym.scancode)) {
                keys_.push(*key, display_read_at_);
            }
            return;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
                event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                repaint_all_ = true;
            }
            return;
        case SDL_QUIT:
            // Closing the window is no way past the gate.
            return;
        default:
            break;
    }
    if (event.type == tick_event_) {
        tick_posted_ = false;
        tick_seen_ = true;
    } else if (event.type == signal_event_) {
        handle_signal(event.user.code);
    } else if (event.type == locker_key_event_) {
        handle_locker_key(event.user);
    }
}

void WindowHost::take_queued_events() {
    // SDL_PeepEvents reads only SDL's own queue: the display is asked for events once per
    // wait (SDL_WaitEventTimeout or SDL_PumpEvents), not at every look for a key.
    WipedEvent taken;
    SDL_Event& event = taken.event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        handle(event);
    }
    if (repaint_all_ && !closed_) {
        show();
    }
}

bool WindowHost::woken(WakeOn wake) {
    if (wake.key && !keys_.empty()) {
        return true;
    }
    if (wake.tick && tick_seen_) {
        tick_seen_ = false;
        return true;
    }
    return false;
}

void WindowHost::push_from_thread(SDL_Event& event) {
    SDL_PushEvent(&event);
    wake_sdl_wait();
}

void WindowHost::wake_sdl_wait() {
    // Read after the push: a wait that began before it either took the event from the
    // queue or had set the flag before it looked there.
    if (foreign_wake_ && in_sdl_wait_) {
        foreign_wake_->wake();
    }
}

void WindowHost::wait_for_event(Periods earliest, Periods latest) {
    WipedEvent taken;
    SDL_Event& event = taken.event;
    bool woken_by_event = false;
    in_sdl_wait_ = true;
    if (latest == kNever) {
        woken_by_event = SDL_WaitEvent(&event) != 0;
    } else {
        // SDL waits in whole milliseconds, and the kernel lets such a wait end late by
        // 0.1 % of its length (a poll's timeout slack, whatever the timer slack): the
        // longest such wait that ends by `latest` even so; where that ends before
        // `earliest`, the rest is slept to it on the absolute clock.
        const std::int64_t now_ns = HostClock::monotonic_now_ns();
        const std::int64_t earliest_ns = kit_.clock().monotonic_ns(earliest) - now_ns;
        const std::int64_t span =
            std::max<std::int64_t>(0, kit_.clock().monotonic_ns(latest) - now_ns);
        const std::int64_t ms = (span - span / 1000) / kNsPerMs;
        if (ms > 0) {
            woken_by_event = SDL_WaitEventTimeout(&event, static_cast<int>(ms)) != 0;
        }
        in_sdl_wait_ = false;
        if (!woken_by_event && ms * kNsPerMs < earliest_ns) {
            const timespec deadline = kit_.clock().deadline(earliest);
            clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr);
        }
        if (!woken_by_event && (ms == 0 || ms * kNsPerMs < earliest_ns)) {
            SDL_PumpEvents();  // what came during the sleep, or with no wait at all
        }
    }
    in_sdl_wait_ = false;
    // SDL's wait ends at the first event from the display: all it has read came by now.
    display_read_at_ = kit_.clock().now();
    if (woken_by_event) {
        handle(event);
    }
}

void WindowHost::sleep(Periods deadline, WakeOn wake) {
    wait(deadline, deadline, wake);
}

void WindowHost::wait(Periods earliest, Periods latest, WakeOn wake) {
    take_queued_events();
    if (woken(wake)) {
        return;
    }
    if (!closed_) {
        if (x_pixels_ && x_pixels_->copies_lost()) {
            repaint_all_ = true;
        }
        show();  // a blink phase may have changed
    }
    if (!closed_ && shown_blinks_) {
        // A blink change is shown within a little of its time, so that the wait for it
        // is one whole-millisecond wait of SDL's.
        const Periods change = next_blink_change(now());
        if (change < latest) {
            earliest = std::min(earliest, change);
            latest = std::min(latest, change + kBlinkLatePeriods);
        }
    }
    wait_for_event(earliest, latest);
    take_queued_events();
    if (!closed_) {
        show();
    }
}

std::optional<KeyPress> WindowHost::take_key(Periods at) {
    take_queued_events();
    return keys_.take(at);
}

}  // namespace accessgate
