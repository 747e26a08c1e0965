#include "cli/program_messages.h"

#include <cerrno>
#include <cstring>
#include <ostream>

namespace accessgate {

void report_usage_error(std::ostream& err, std::string_view program, std::string_view message) {
    err << program << ": " << message << "\nTry '" << program << " --help' for more information.\n";
}

bool output_written(std::ostream& out, std::string_view program, std::ostream& err,
                    std::FILE* c_stream) {
    // A stream that failed earlier keeps what it could not write: flushed once more, it
    // fails again and leaves the reason in errno.
    const bool failed_before = !out.good();
    out.clear();
    errno = 0;
    out.flush();
    bool failed = failed_before || !out.good();
    int reason = failed ? errno : 0;
    if (std::fflush(c_stream) != 0) {
        reason = failed ? reason : errno;
        failed = true;
    }
    // An error of an earlier write stays marked on the C stream even when the flush
    // succeeds; its reason is gone by then.
    failed = failed || std::ferror(c_stream) != 0;
    if (failed) {
        err << program << ": write error";
        if (reason != 0) {
            err << ": " << std::strerror(reason);
        }
        err << '\n';
    }
    return !failed;
}

}  // namespace accessgate
