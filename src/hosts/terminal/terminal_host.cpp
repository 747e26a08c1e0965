#include "terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "linux_console/console_palette.h"
#include "linux_console/console_speaker.h"
#include "linux_console/virtual_console.h"
#include "os/exit_status.h"
#include "os/signals.h"
#include "terminal/terminal_found.h"

namespace accessgate {

namespace {

constexpr int kInputFd = STDIN_FILENO;
constexpr int kOutputFd = STDOUT_FILENO;
// On the way out, a terminal that takes nothing is given this long before its last
// bytes are dropped: an ending signal or a hang-up ends the program within 100 ms.
constexpr int kLastBytesLimitMs = 30;
constexpr int kTerminalLostStatus = exit_status::kDisplayLost;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

TerminalCaps TerminalHost::check_terminal() {
    if (!isatty(kInputFd) || !isatty(kOutputFd)) {
        throw HostError("standard input and output must be a terminal");
    }
    const std::string term = environment("TERM");
    TerminalCaps caps;
    try {
        caps = load_terminal_caps(term);
    } catch (const TerminalCapsError& e) {
        throw HostError(e.what());
    }
    if (caps.cursor_address.empty()) {
        throw HostError("terminal type '" + term + "' cannot place the cursor");
    }
    return caps;
}

std::unique_ptr<TerminalHost> TerminalHost::open(const TerminalHostOptions& options,
                                                 TerminalClaim& claim) {
    const TerminalCaps caps = check_terminal();
    const std::string term = environment("TERM");
    // In case main did not: at least this thread then reads them through the signalfd.
    block_host_signals();
    const ColourMode mode = choose_colour_mode(options.colours, caps.colors,
                                               environment("COLORTERM"), caps.direct_colour);
    std::unique_ptr<TerminalHost> host(
        new TerminalHost(caps, mode, TerminalSize{}, claim.tty(), terminfo_key_sequences(term)));
    // Raw since the claim: the host restores it on every way out from here on.
    host->raw_ = true;
    host->keyboard_.typed_before_take(claim.queued_bytes(), claim.tty().saved());
    claim.hand_over();
    host->presenter_.resize(host->measure());

    host->on_console_ = virtual_console_number(kOutputFd).has_value();
    host->open_speaker(options);
    host->take_terminal();
    // The statement side's sleeps end on time (the timer thread sets its own).
    keep_timers_tight();
    const EventFd& tick_event = host->tick_event_;
    host->kit_.start([&tick_event] { tick_event.raise(); });
    return host;
}

void TerminalHost::open_speaker(const TerminalHostOptions& options) {
    using Speaker = TerminalHostOptions::Speaker;
    if (options.speaker == Speaker::speaker ||
        (options.speaker == Speaker::automatic && console_speaker_present())) {
        std::unique_ptr<ConsoleSpeaker> speaker = ConsoleSpeaker::open(kOutputFd);
        if (speaker) {
            kit_.add_speaker_output(std::move(speaker));
            return;
        }
        if (options.speaker == Speaker::speaker) {
            throw HostError(
                "[sound] output = \"speaker\" needs a Linux virtual console that this "
                "process may sound (its controlling terminal, or as root)");
        }
    }
    if (options.speaker == Speaker::off) {
        return;
    }
    std::unique_ptr<ToneBell> bell;
    if (options.speaker == Speaker::bell || options.speaker == Speaker::automatic) {
        bell = std::make_unique<ToneBell>();
        bell_ = bell.get();
    }
    if (options.speaker == Speaker::bell) {
        kit_.add_speaker_output(std::move(bell));
        return;
    }
    // "auto" rings the bell when no audio device opens (known only later: the device
    // opens beside the first frame); changes that come meanwhile are kept for either.
    kit_.open_audio(options.volume, std::move(bell));
}

TerminalHost::TerminalHost(const TerminalCaps& caps, ColourMode mode, TerminalSize size,
                           TtyMode tty, const std::vector<KeySequence>& keys)
    : KitHost(kit_),
      caps_(caps),
      presenter_(caps, mode, size),
      tty_(tty),
      output_(kOutputFd),
      keyboard_(kInputFd, keys, kit_.clock()) {}

TerminalHost::~TerminalHost() {
    kit_.shut_down();
    restore();
}

void TerminalHost::take_terminal() {
    if (!tty_.enter_raw()) {
        const int error = errno;
        ending_ = true;
        // A hung-up terminal refuses with EIO; one that is gone altogether with ENXIO.
        throw HostError(std::string("cannot set the terminal's mode: ") + std::strerror(error),
                        error == EIO || error == ENXIO);
    }
    raw_ = true;
    palette_shown_ = on_console_;
    arm_restore();
    if (on_console_) {
        // Again after a stop: whoever had the console meanwhile may have changed it.
        write_out(vga_palette_bytes());
    }
}

void TerminalHost::arm_restore() {
    std::string bytes = presenter_.emergency_restore();
    if (palette_shown_) {
        bytes += palette_reset_bytes();
    }
    arm_emergency_restore(output_.fd(), tty_.fd(), tty_.saved(), bytes);
}

std::string TerminalHost::release_bytes() {
    std::string bytes = presenter_.release();
    if (std::exchange(palette_shown_, false)) {
        bytes += palette_reset_bytes();
    }
    return bytes;
}

void TerminalHost::restore() {
    if (!raw_) {
        return;
    }
    output_.write_within(release_bytes(), kLastBytesLimitMs);
    tty_.restore();
    raw_ = false;
    disarm_emergency_restore();
}

TerminalSize TerminalHost::measure() const {
    winsize ws{};
    if (ioctl(kOutputFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        return {ws.ws_row, ws.ws_col};
    }
    if (caps_.lines > 0 && caps_.columns > 0) {
        return {caps_.lines, caps_.columns};
    }
    return {};
}

void TerminalHost::send(std::string bytes) {
    ring_pending_bell(bytes);
    if (!bytes.empty() && raw_) {
        write_out(bytes);
    }
}

void TerminalHost::write_out(std::string_view bytes) {
    if (ending_) {
        output_.write_within(bytes, kLastBytesLimitMs);
        return;
    }
    // A terminal that is gone is given up quietly: the keyboard side ends the program.
    output_.write_all(bytes, signals_.fd(), [this] { take_signals(); });
}

void TerminalHost::ring_pending_bell(std::string& bytes) {
    if (bell_ != nullptr && bell_->take_ring()) {
        bytes += presenter_.bell();
    }
}

void TerminalHost::present(const TextScreen& screen) {
    if (closed_) {
        return;
    }
    send(presenter_.frame(screen));
}

void TerminalHost::close_display(const TextScreen& screen) {
    if (closed_) {
        return;
    }
    if (raw_) {
        std::string bytes = presenter_.close(screen);
        ring_pending_bell(bytes);
        if (std::exchange(palette_shown_, false)) {
            bytes += palette_reset_bytes();
        }
        write_out(bytes);
    }
    // No clock-side tick may run once the program ends: the machine goes away next.
    kit_.end_clock_side();
    if (raw_) {
        tty_.restore();
        raw_ = false;
        disarm_emergency_restore();
    }
    closed_ = true;
}

void TerminalHost::resize() {
    presenter_.resize(measure());
    if (raw_) {
        arm_restore();
        send(presenter_.refresh());
    }
}

void TerminalHost::handle_signals() {
    take_signals();
    if (std::exchange(continued_, false) && !closed_) {
        // Back from a SIGSTOP (the only stop there is): whoever had the terminal
        // meanwhile may have changed its settings and its contents.
        take_terminal();
        presenter_.invalidate();
        resized_ = true;
    }
    if (std::exchange(resized_, false)) {
        resize();
    }
}

void TerminalHost::take_signals() {
    while (const auto signo = signals_.take()) {
        switch (*signo) {
            case SIGWINCH:
                resized_ = true;
                break;
            case SIGCONT:
                continued_ = true;
                break;
            default:
                end_program(signal_exit_status(*signo));
        }
    }
}

void TerminalHost::end_program(int status) {
    ending_ = true;
    throw ProgramExit{status};
}

std::optional<KeyPress> TerminalHost::take_key(Periods at) {
    if (keyboard_.nothing_due_by(at)) {
        // A pass run late, from before the keyboard was last seen empty: whatever waits
        // now arrived after its time. The signals wait for the next sleep.
        return std::nullopt;
    }
    handle_signals();
    const std::optional<KeyPress> key = keyboard_.take(at);
    if (!key && keyboard_.exhausted()) {
        end_program(kTerminalLostStatus);
    }
    return key;
}

void TerminalHost::sleep(Periods deadline, WakeOn wake) {
    handle_signals();
    if (bell_ != nullptr && bell_->pending()) {
        send({});
    }
    const std::optional<Periods> next_key = keyboard_.next_key_at();
    if (wake.key && next_key && *next_key <= kit_.now()) {
        return;
    }
    if (wake.key && next_key) {
        deadline = std::min(deadline, *next_key);  // a key paced to count later
    }
    if (wake.key && !next_key && keyboard_.ended()) {
        end_program(kTerminalLostStatus);
    }
    // The keyboard is watched in every sleep: for keys when they wake it and none waits,
    // and always for a hang-up (reported whatever is asked), so that a terminal gone is
    // noticed at once.
    pollfd fds[3 + kOwnPollSlots];
    nfds_t count = 0;
    fds[count++] = {signals_.fd(), POLLIN, 0};
    const nfds_t key_slot = count++;
    const bool watch_keys = wake.key && !next_key && keyboard_.reading();
    fds[key_slot] = {keyboard_.fd(), static_cast<short>(watch_keys ? POLLIN : 0), 0};
    const nfds_t tick_slot = wake.tick ? count++ : 0;
    if (wake.tick) {
        fds[tick_slot] = {tick_event_.fd(), POLLIN, 0};
    }

    if (wake.key) {
        if (const auto sequence_due = keyboard_.sequence_deadline()) {
            // An unfinished escape sequence becomes a key when its time is up.
            deadline = std::min(deadline, *sequence_due);
        }
        if (const auto resumes = keyboard_.reading_resumes_at(); resumes && !next_key) {
            // Bytes that made no key spent the read allowance: the rest are read then.
            deadline = std::min(deadline, *resumes);
        }
    }
    if (poll_until(fds, count, deadline).ready <= 0) {
        return;
    }
    if (wake.tick && (fds[tick_slot].revents & POLLIN) != 0) {
        tick_event_.clear();
    }
    if ((fds[0].revents & POLLIN) != 0) {
        handle_signals();
    }
    const bool hung_up = (fds[key_slot].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
    if (hung_up && !wake.key) {
        keyboard_.end();
        end_program(kTerminalLostStatus);
    }
    if (hung_up && (fds[key_slot].revents & POLLIN) == 0) {
        keyboard_.end();  // the keys already typed are taken first
    }
}

TerminalHost::Polled TerminalHost::poll_until(pollfd* fds, nfds_t count, Periods deadline) {
    nfds_t total = count;
    const nfds_t timer_slot = total;
    if (deadline != kNever) {
        // The deadline as an absolute instant: the sleep ends on time however long it is.
        sleep_timer_.arm_at(kit_.clock().monotonic_ns(deadline));
        fds[total++] = {sleep_timer_.fd(), POLLIN, 0};
    }
    const nfds_t bell_slot = total;
    if (bell_ != nullptr) {
        fds[total++] = {bell_->fd(), POLLIN, 0};
    }
    int ready = ppoll(fds, total, nullptr, nullptr);
    if (deadline != kNever && ready == 1 && fds[timer_slot].revents != 0 && !sleep_timer_.due()) {
        // A long sleep's timer came early: the rest is a short sleep of its own.
        sleep_timer_.rearm();
        ready = ppoll(fds, total, nullptr, nullptr);
    }
    Polled polled{ready, false};
    if (ready <= 0) {
        return polled;
    }
    if (deadline != kNever && fds[timer_slot].revents != 0) {
        // A long sleep's timer fires early: with another descriptor ready at once, the
        // deadline may not have come yet.
        polled.timed_out = sleep_timer_.due();
        --polled.ready;
    }
    if (bell_ != nullptr && fds[bell_slot].revents != 0) {
        // A tone began while the program waits: the bell rings now, not at the next write.
        bell_->clear_event();
        send({});
        --polled.ready;
    }
    return polled;
}

void TerminalHost::sleep_late(Periods /*deadline*/, Periods latest) {
    // A signal waiting ends the sleep at once, so none is read here first.
    if (resized_ || continued_) {
        handle_signals();  // what a write took from the signals meanwhile
    }
    if (bell_ != nullptr && bell_->pending()) {
        send({});
    }
    if (!keyboard_.ended()) {
        keyboard_.read_all_since_seen_empty();  // what came while the program ran
    }
    if (keyboard_.ended()) {
        end_program(kTerminalLostStatus);  // a terminal gone is noticed at once
    }
    // A full type-ahead, or a spent read allowance, leaves the keys in the terminal:
    // only a hang-up is watched.
    const bool watch_keys = keyboard_.reading();
    pollfd fds[2 + kOwnPollSlots] = {
        {signals_.fd(), POLLIN, 0},
        {keyboard_.fd(), static_cast<short>(watch_keys ? POLLIN : 0), 0}};
    const Polled polled = poll_until(fds, 2, latest);
    if (polled.timed_out && polled.ready == 0 && watch_keys) {
        keyboard_.seen_empty();  // watched the whole sleep, and nothing came
    }
    if (polled.ready <= 0) {
        return;
    }
    if ((fds[0].revents & POLLIN) != 0) {
        handle_signals();
    }
    if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0 && !watch_keys) {
        keyboard_.end();
        end_program(kTerminalLostStatus);
    }
    if (fds[1].revents != 0) {
        // Keys are stamped as they wake the sleep: the passes run after it must not see
        // them before their time.
        keyboard_.read_all(kit_.now());
        if (keyboard_.ended()) {
            end_program(kTerminalLostStatus);
        }
    }
}

}  // namespace accessgate
