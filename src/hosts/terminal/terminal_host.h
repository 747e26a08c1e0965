#pragma once
// The real host: the user's terminal for screen and keyboard, the monotonic clock, a
// timer thread for the clock side, and the speaker as audio, the terminal bell or
// nothing. One poll() per sleep waits on the keyboard, the timer's eventfd and a
// signalfd, so waiting costs no processor time. The terminal is raw while the program
// runs and is handed back as found (settings, cursor, attributes) on every way out,
// including fatal signals; a SIGSTOP from outside leaves it raw until the SIGCONT.
#include <poll.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/host.h"
#include "host_kit/host_kit.h"
#include "host_kit/kit_host.h"
#include "os/deadline_timer.h"
#include "os/event_fd.h"
#include "os/host_clock.h"
#include "os/host_error.h"
#include "os/signal_fd.h"
#include "terminal/terminal_claim.h"
#include "terminal/terminal_keyboard.h"
#include "terminal/terminal_output.h"
#include "terminal/terminal_presenter.h"
#include "terminal/tone_bell.h"
#include "terminal/tty_mode.h"

namespace accessgate {

struct TerminalHostOptions {
    using Speaker = ToneOutput;
    Speaker speaker = Speaker::automatic;
    int volume = 30;  // percent, 0..100
    ColourChoice colours = ColourChoice::automatic;
};

class TerminalHost : public KitHost {
  public:
    // Checks that the terminal's type is one terminfo knows and that can place the
    // cursor; throws HostError otherwise, before anything is drawn. Then takes over the
    // terminal of `claim`, raw since the claim. Call block_host_signals() first in main.
    static std::unique_ptr<TerminalHost> open(const TerminalHostOptions& options,
                                              TerminalClaim& claim);
    // The same checks alone, so that a program can make them before its other start-up
    // checks. Returns the terminal's capabilities.
    static TerminalCaps check_terminal();
    ~TerminalHost() override;
    TerminalHost(const TerminalHost&) = delete;
    TerminalHost& operator=(const TerminalHost&) = delete;

    void sleep(Periods deadline, WakeOn wake) override;
    // Each wake-up costs a context switch: sleeps on to `latest`, waking only for a
    // signal or a key, which it stamps with its arrival.
    void sleep_late(Periods deadline, Periods latest) override;
    std::optional<KeyPress> take_key(Periods at) override;
    void present(const TextScreen& screen) override;
    void close_display(const TextScreen& screen) override;

    // Hands the terminal back: attributes, scroll region, cursor and line settings.
    // Idempotent; the destructor calls it too.
    void restore();

    const HostClock& clock() const { return kit_.clock(); }

  private:
    TerminalHost(const TerminalCaps& caps, ColourMode mode, TerminalSize size, TtyMode tty,
                 const std::vector<KeySequence>& keys);
    void take_terminal();
    // Acts on the signals that came: a size change, a continue, an ending signal.
    void handle_signals();
    // Takes the signals that came; throws ProgramExit for an ending one and leaves the
    // others to handle_signals.
    void take_signals();
    [[noreturn]] void end_program(int status);
    void write_out(std::string_view bytes);
    void resize();
    void send(std::string bytes);
    // What poll_until found: the descriptors of the caller's that are ready (-1 for an
    // interrupted poll), and whether the deadline came.
    struct Polled {
        int ready;
        bool timed_out;
    };
    // Slots poll_until adds after the caller's: the sleep's timer and the bell's event.
    static constexpr nfds_t kOwnPollSlots = 2;
    // Polls the caller's `count` descriptors (with kOwnPollSlots more room in `fds`) until
    // one is ready or machine time `deadline` comes; rings the bell as soon as a tone
    // begins.
    Polled poll_until(pollfd* fds, nfds_t count, Periods deadline);
    void ring_pending_bell(std::string& bytes);
    TerminalSize measure() const;
    void arm_restore();
    // What hands the display back, the console's palette included.
    std::string release_bytes();
    void open_speaker(const TerminalHostOptions& options);

    EventFd tick_event_{"the timer's event"};  // raised after each fast tick: outlives the kit
    HostKit kit_;
    TerminalCaps caps_;
    TerminalPresenter presenter_;
    TtyMode tty_;
    TerminalOutput output_;
    TerminalKeyboard keyboard_;
    SignalFd signals_;
    DeadlineTimer sleep_timer_;
    bool resized_ = false;
    bool continued_ = false;
    bool ending_ = false;  // on the way out: the last bytes get a bounded wait
    bool raw_ = false;
    bool closed_ = false;
    ToneBell* bell_ = nullptr;  // one of the kit's outputs, when the speaker is the bell
    // A Linux virtual console: its palette is the VGA's while the gate runs.
    bool on_console_ = false;
    bool palette_shown_ = false;  // the VGA's palette sent: reset it on the way out
};

}  // namespace accessgate
