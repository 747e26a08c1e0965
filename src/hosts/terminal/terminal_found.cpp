#include "terminal/terminal_found.h"

#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/interrupted.h"
#include "terminal/tty_mode.h"

// Also compiled into the accessgate command, which links the C library alone: plain
// C calls only, nothing that needs the C++ library at run time.
namespace accessgate {

namespace {

constexpr char kVersion[] = "1";
// The fields after the version: device, queued bytes, the four flag words, the line
// discipline and every control character.
constexpr std::size_t kFieldCount = 7 + NCCS;

// Each field of `found` as a number, in the text's order.
void fields_of(const TerminalFound& found, std::uint64_t* out) {
    out[0] = static_cast<std::uint64_t>(found.device);
    out[1] = found.queued_bytes;
    out[2] = found.settings.c_iflag;
    out[3] = found.settings.c_oflag;
    out[4] = found.settings.c_cflag;
    out[5] = found.settings.c_lflag;
    out[6] = found.settings.c_line;
    for (std::size_t i = 0; i < NCCS; ++i) {
        out[7 + i] = found.settings.c_cc[i];
    }
}

// The number a field of type T holds, or false when it does not fit T.
template <typename T>
bool narrow(std::uint64_t value, T& out) {
    out = static_cast<T>(value);
    return static_cast<std::uint64_t>(out) == value;
}

bool found_of(const std::uint64_t* in, TerminalFound& found) {
    std::uint64_t device = 0;
    termios& s = found.settings;
    bool fits = narrow(in[0], device) && narrow(in[1], found.queued_bytes) &&
                narrow(in[2], s.c_iflag) && narrow(in[3], s.c_oflag) && narrow(in[4], s.c_cflag) &&
                narrow(in[5], s.c_lflag) && narrow(in[6], s.c_line);
    for (std::size_t i = 0; i < NCCS; ++i) {
        fits = fits && narrow(in[7 + i], s.c_cc[i]);
    }
    found.device = static_cast<dev_t>(device);
    // The speeds are the ones the flags hold.
    cfsetispeed(&s, cfgetispeed(&s));
    cfsetospeed(&s, cfgetospeed(&s));
    return fits && static_cast<std::uint64_t>(found.device) == device;
}

// Only what tcsetattr() sets counts: the four flag words, the line and the characters.
bool same_settings(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && a.c_line == b.c_line &&
           std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

std::optional<dev_t> terminal_device(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        return std::nullopt;
    }
    return st.st_rdev;
}

}  // namespace

std::optional<TerminalFound> take_terminal_found(int fd) {
    TerminalFound found;
    const std::optional<dev_t> device = terminal_device(fd);
    if (!device || tcgetattr(fd, &found.settings) != 0) {
        return std::nullopt;
    }
    found.device = *device;
    const termios raw = raw_tty_mode(found.settings);
    if (retry_interrupted([&] { return tcsetattr(fd, TCSANOW, &raw); }) != 0) {
        return std::nullopt;
    }
    // Counted once raw: a line the found settings were still editing counts too.
    int queued = 0;
    if (ioctl(fd, FIONREAD, &queued) == 0 && queued > 0) {
        found.queued_bytes = static_cast<std::size_t>(queued);
    }
    return found;
}

bool encode_terminal_found(const TerminalFound& found, char* out, std::size_t size) {
    std::uint64_t fields[kFieldCount];
    fields_of(found, fields);
    int used = std::snprintf(out, size, "%s", kVersion);
    for (std::size_t i = 0; i < kFieldCount && used >= 0 && static_cast<std::size_t>(used) < size;
         ++i) {
        const int n = std::snprintf(out + used, size - static_cast<std::size_t>(used), ":%" PRIx64,
                                    fields[i]);
        used = n < 0 ? -1 : used + n;
    }
    return used >= 0 && static_cast<std::size_t>(used) < size;
}

std::optional<TerminalFound> decode_terminal_found(const char* text) {
    const std::size_t version_length = sizeof kVersion - 1;
    if (text == nullptr || std::strncmp(text, kVersion, version_length) != 0) {
        return std::nullopt;
    }
    const char* p = text + version_length;
    std::uint64_t fields[kFieldCount];
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        // A colon, then lower-case hex digits only: no sign, blank or prefix that
        // strtoull would let through.
        if (*p != ':' || !std::strchr("0123456789abcdef", p[1]) || p[1] == '\0') {
            return std::nullopt;
        }
        ++p;
        const char* digits = p;
        while (*p != '\0' && std::strchr("0123456789abcdef", *p) != nullptr) {
            ++p;
        }
        if (p - digits > 16) {
            return std::nullopt;
        }
        fields[i] = std::strtoull(digits, nullptr, 16);
    }
    TerminalFound found;
    if (*p != '\0' || !found_of(fields, found)) {
        return std::nullopt;
    }
    return found;
}

bool still_as_taken(int fd, const TerminalFound& found) {
    const std::optional<dev_t> device = terminal_device(fd);
    termios now{};
    if (!device || *device != found.device || tcgetattr(fd, &now) != 0) {
        return false;
    }
    return same_settings(now, raw_tty_mode(found.settings));
}

unsigned char as_typed(unsigned char byte, const termios& found) {
    const bool enter_made_line_feed =
        (found.c_iflag & ICRNL) != 0 && (found.c_iflag & (IGNCR | INLCR)) == 0;
    return enter_made_line_feed && byte == '\n' ? '\r' : byte;
}

}  // namespace accessgate
