// Preloaded into the gate inside the emulated PC: every KIOCSOUND the gate asks of the
// console is written, as it is made, to the file named by $SPEAKER_TRACE, one line each:
//   SECONDS.NANOSECONDS DIVISOR
// on the guest's CLOCK_MONOTONIC, read just before the call (0 is the speaker off).
// Every other ioctl passes through untouched. The gate also silences the speaker from
// its signal handlers, so the logging uses async-signal-safe calls alone (clock_gettime,
// open, write, close) and formats its numbers by hand; each line is one write to a file
// opened for appending, so a crash loses no line before it.
#include <fcntl.h>
#include <linux/kd.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <ctime>

namespace {

// Read once as the library loads, before the gate's own code runs.
const char* const trace_path = std::getenv("SPEAKER_TRACE");

// Writes VALUE in decimal, at least WIDTH digits, ending at END; returns its start.
char* digits_before(char* end, unsigned long value, int width) {
    do {
        *--end = static_cast<char>('0' + value % 10);
        value /= 10;
        --width;
    } while (value != 0 || width > 0);
    return end;
}

void trace(unsigned long divisor) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    if (trace_path == nullptr) {
        return;
    }
    char line[64];
    char* end = line + sizeof line;
    *--end = '\n';
    end = digits_before(end, divisor, 1);
    *--end = ' ';
    end = digits_before(end, static_cast<unsigned long>(now.tv_nsec), 9);
    *--end = '.';
    end = digits_before(end, static_cast<unsigned long>(now.tv_sec), 1);
    const int fd = open(trace_path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        [[maybe_unused]] const ssize_t n =
            write(fd, end, static_cast<size_t>(line + sizeof line - end));
        close(fd);
    }
}

}  // namespace

// The C library's ioctl, taken over: the call itself goes to the kernel directly.
extern "C" int ioctl(int fd, unsigned long request, ...) {
    va_list args;
    va_start(args, request);
    const unsigned long argument = va_arg(args, unsigned long);
    va_end(args);
    if (request == KIOCSOUND) {
        const int saved_errno = errno;
        trace(argument);
        errno = saved_errno;
    }
    return static_cast<int>(syscall(SYS_ioctl, fd, request, argument));
}
