// accessgate: the command. It ignores the stop signals and then runs the gate itself
// (libexec/accessgate/accessgate) in its place. The gate links SDL2 and some fifty
// libraries behind it, whose loading takes 10 to 30 ms before any code of the gate
// runs; a Ctrl-Z typed in that time would stop it and hand the terminal back to the
// shell. This program links the C library alone, statically, so the stop signals are
// ignored a fraction of a millisecond after the exec, and an ignored signal stays
// ignored across the exec into the gate. It touches nothing else: the terminal, the
// options and every message are the gate's.
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>

namespace {

// Where the gate is, from this program's folder: installed (bin/ and libexec/), and in
// a build tree (the gate in a folder beside this program); and the installed path for
// when this program's own path can't be read (no /proc).
constexpr const char* kGateInstalled = ACCESSGATE_GATE_INSTALLED;
constexpr const char* kGateBuilt = "libexec/accessgate/accessgate";
constexpr const char* kGateInstalledPath = ACCESSGATE_GATE_INSTALLED_PATH;
// The gate's status for a failed start-up.
constexpr int kStartupFailure = 2;

}  // namespace

int main(int /*argc*/, char** argv) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (const int signo : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        sigaction(signo, &ignore, nullptr);
    }

    char folder[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", folder, sizeof folder - 1);
    int error = errno;
    if (length > 0) {
        folder[length] = '\0';
        char* const slash = strrchr(folder, '/');
        if (slash != nullptr) {
            slash[1] = '\0';
        }
        for (const char* relative : {kGateInstalled, kGateBuilt}) {
            char gate[PATH_MAX];
            if (snprintf(gate, sizeof gate, "%s%s", folder, relative) <
                static_cast<int>(sizeof gate)) {
                execv(gate, argv);
                error = errno;
            }
        }
    }
    if (length <= 0) {
        execv(kGateInstalledPath, argv);
        error = errno;
    }
    fprintf(stderr, "accessgate: cannot start the gate: %s\n", strerror(error));
    return kStartupFailure;
}
