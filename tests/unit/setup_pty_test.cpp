// accessgate-setup as a process on a pseudo-terminal: no echo while the password is typed,
// the terminal's modes back afterwards, Ctrl-C, and the exit statuses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "password/password_verifier.h"
#include "settings/settings.h"
#include "settings_test_support.h"

namespace accessgate {
namespace {

using settings_testing::cheap_letmein_hash;
using settings_testing::mode_of;
using settings_testing::read_file;
using settings_testing::settings_text;
using settings_testing::TempFolder;

// Caps a whole wait_for call and, separately, the wait for the exit, so a child that hangs fails
// its test instead of blocking the run. A normal run doesn't sit it out, since both waits return
// as soon as the output or the exit is there.
constexpr int kTimeoutMs = 10000;

// accessgate-setup with a pseudo-terminal as its controlling terminal and standard streams.
// The test keeps the terminal's own end open to look at its modes.
class PtySession {
  public:
    // `argv` and `envp` hold bare pointers into `words` and the three strings below them, so none
    // of these may grow or go away before execve. With `with_terminal` false the child gets
    // /dev/null as input and no controlling terminal, but its output still goes to the
    // pseudo-terminal, so output() works the same way.
    explicit PtySession(const std::vector<std::string>& args, bool with_terminal = true) {
        std::vector<std::string> words{ACCESSGATE_SETUP};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) {
            argv.push_back(w.data());
        }
        argv.push_back(nullptr);
        // The child's environment is built from nothing, so a variable set for the test run, such
        // as ACCESSGATE_CONFIG, can't change which file it uses.
        std::string path = "PATH=/usr/bin:/bin";
        std::string lang = "LANG=C.UTF-8";
        std::string home = "HOME=" + ::testing::TempDir();
        std::vector<char*> envp{path.data(), lang.data(), home.data(), nullptr};

        // Opened before the fork so that both processes hold the two ends. The parent keeps
        // `terminal_` as well: echo_on() reads the modes through it, and on Linux reads from the
        // master end fail once the last terminal descriptor is closed. On failure `pid_` stays -1
        // and the destructor has no process to end.
        if (::openpty(&master_, &terminal_, nullptr, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        // The child's branch ends in execve or _exit, so it can't run on into the test code. 127
        // is a status no test here expects, and _exit skips the exit handlers and the buffered
        // output copied from the parent.
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setsid();
            // TIOCSCTTY needs a session leader that has no terminal yet, which setsid has just
            // made of the child. With a controlling terminal, a typed Ctrl-C can reach the child
            // as SIGINT.
            if (with_terminal) {
                ::ioctl(terminal_, TIOCSCTTY, 0);
                ::dup2(terminal_, STDIN_FILENO);
            } else {
                ::dup2(::open("/dev/null", O_RDONLY), STDIN_FILENO);
            }
            ::dup2(terminal_, STDOUT_FILENO);
            ::dup2(terminal_, STDERR_FILENO);
            ::close(master_);
            ::close(terminal_);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        // A descriptor that becomes readable when the process ends (glibc 2.36 declares
        // pidfd_open without C linkage, so through syscall).
        pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
    }

    ~PtySession() {
        // A negative `status_` means wait_exit() has not collected the child, for instance after a
        // failed ASSERT left the test early. Once it is collected its number may belong to another
        // process, so it must not be signalled then.
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        // A descriptor is still -1 when opening it failed or was not reached.
        for (const int fd : {master_, terminal_, pidfd_}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    // A copy would close the same descriptors and end the same child a second time.
    PtySession(const PtySession&) = delete;
    PtySession& operator=(const PtySession&) = delete;

    // Reads output until `text` has appeared `times` times (true) or the time is up (false).
    bool wait_for(std::string_view text, int times = 1) {
        // One deadline for the whole call: output that trickles in doesn't start the time afresh.
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
        // Counts over everything read since the start, not since the last call. Text that came
        // along with an earlier read is therefore found without waiting, and a caller that wants a
        // repeated prompt has to pass its running number.
        while (occurrences(text) < times) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !read_some(static_cast<int>(left.count()))) {
                return false;
            }
        }
        return true;
    }

    // Writing to the master end is what a keyboard does, so the terminal's own handling of special
    // characters applies. A failed ASSERT here leaves this method but not the test that called it.
    void type(std::string_view bytes) {
        ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // The exit status once the process has ended (128 + the signal when one ended it), or
    // -1 when it is still running at the time limit. The remaining output is read.
    int wait_exit() {
        // Polling the process descriptor gives waitpid a time limit it doesn't have itself; when
        // poll reports the end, waitpid returns at once.
        pollfd ended{pidfd_, POLLIN, 0};
        if (::poll(&ended, 1, kTimeoutMs) != 1) {
            return -1;
        }
        int raw = 0;
        ::waitpid(pid_, &raw, 0);
        // Keeps a caught signal apart from a fatal one: a process that handles SIGTERM and exits
        // with 130 gives 130, one that SIGTERM (15) ends gives 143. Storing the value also tells
        // the destructor that the child is collected.
        status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
        // The open `terminal_` keeps the master end from reporting an end of output, so the loop
        // stops when a poll with no waiting time finds nothing left.
        while (read_some(0)) {
        }
        return status_;
    }

    // The modes belong to the terminal, not to the process that set them, so the parent sees the
    // child's changes while it runs and what it left behind after its end.
    bool echo_on() const {
        termios modes{};
        ::tcgetattr(terminal_, &modes);
        return (modes.c_lflag & ECHO) != 0;
    }

    // Holds what the terminal echoed as well as what the tool wrote, so a password missing here
    // was shown by neither.
    const std::string& output() const { return output_; }

    void signal(int signo) const { ::kill(pid_, signo); }

  private:
    // Matches don't overlap, since the search goes on behind the last one. `text` must not be
    // empty, or the search would stay in place.
    int occurrences(std::string_view text) const {
        int found = 0;
        for (auto at = output_.find(text); at != std::string::npos;
             at = output_.find(text, at + text.size())) {
            ++found;
        }
        return found;
    }

    // Takes up to 512 bytes at a time. A prompt may be split between two reads, which is why
    // callers search the joined `output_` and not the piece just read.
    bool read_some(int timeout_ms) {
        pollfd ready{master_, POLLIN, 0};
        if (::poll(&ready, 1, timeout_ms) != 1) {
            return false;
        }
        char chunk[512];
        const ssize_t got = ::read(master_, chunk, sizeof chunk);
        if (got <= 0) {
            return false;
        }
        output_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    int terminal_ = -1;
    int pidfd_ = -1;
    pid_t pid_ = -1;
    // -1 until wait_exit() has collected the child.
    int status_ = -1;
    std::string output_;
};

// The tests wait for these exact bytes, the blank at the end included, so a change of the tool's
// wording must be made here too.
constexpr const char* kFirstPrompt = "New password for accessgate (exactly 7 characters): ";
constexpr const char* kSecondPrompt = "Type it again: ";

class SetupOnTerminal : public ::testing::Test {
  protected:
    // Declared before `file_`, whose initial value uses it. The settings file itself doesn't exist
    // until a test or the tool writes it.
    TempFolder folder_;
    std::filesystem::path file_ = folder_.path() / "settings.toml";
};

TEST_F(SetupOnTerminal, PasswordIsTypedWithoutEchoAndKeepsTheRest) {
    folder_.write("settings.toml",
                  settings_text(cheap_letmein_hash(), "\"x\"", "[sound]\nvolume = 55\n"), 0600);
    PtySession setup({"--config", file_.string(), "password"});
    // The tool has to switch the echo off before it prints the prompt; otherwise the echo check
    // after this wait would depend on timing.
    ASSERT_TRUE(setup.wait_for(kFirstPrompt)) << setup.output();
    EXPECT_FALSE(setup.echo_on());
    // Seven characters with a comma among them, which brings up the advice about double quotes
    // checked below.
    setup.type("Open,Up\r");
    ASSERT_TRUE(setup.wait_for(kSecondPrompt)) << setup.output();
    setup.type("Open,Up\r");
    EXPECT_EQ(setup.wait_exit(), 0) << setup.output();
    EXPECT_TRUE(setup.echo_on());
    EXPECT_EQ(setup.output().find("Open"), std::string::npos) << setup.output();
    EXPECT_NE(setup.output().find("type it inside double quotes"), std::string::npos);
    EXPECT_NE(setup.output().find("The gate would start with these settings."), std::string::npos)
        << setup.output();

    EXPECT_EQ(mode_of(file_), "600");
    const Settings s = load_settings(file_);
    // The process runs with its own default cost, unlike the cheap hash the file started with.
    EXPECT_TRUE(s.password_hash.starts_with("$y$j9T$")) << "the default cost";
    EXPECT_TRUE(PasswordVerifier(s.password_hash).matches(Text("Open,Up")));
    EXPECT_EQ(s.exit_key, 'x');
    EXPECT_EQ(s.sound.volume, 55);
}

// A refused entry or a mistyped repetition is said and asked again, up to three tries.
TEST_F(SetupOnTerminal, RefusedPasswordsAreAskedAgain) {
    struct Answer {
        const char* prompt;
        // For example, the mismatch case answers the first prompt's second showing only after both
        // entries of the first try.
        int times;  // the prompt's how-manieth showing this answers
        std::string line;
    };
    const struct {
        const char* what;
        std::vector<Answer> answers;
        int status;
        const char* message;
    } cases[] = {
        {"too short, then good",
         {{kFirstPrompt, 1, "abc"}, {kFirstPrompt, 2, "letmein"}, {kSecondPrompt, 1, "letmein"}},
         0,
         "it has 3 characters; the password must have exactly 7; try again"},
        {"mismatch, then good",
         {{kFirstPrompt, 1, "letmein"},
          {kSecondPrompt, 1, "letmeln"},
          {kFirstPrompt, 2, "letmein"},
          {kSecondPrompt, 2, "letmein"}},
         0,
         "the two entries differ; try again"},
        {"three refusals",
         {{kFirstPrompt, 1, "abc"}, {kFirstPrompt, 2, " let\"me"}, {kFirstPrompt, 3, "letmein!"}},
         1,
         "it has 8 characters; the password must have exactly 7; the password is unchanged"},
    };
    // The file is removed first, so finding it afterwards shows that this very case wrote it. The
    // last case's " let\"me" has the right length and is refused for its blank and quote.
    for (const auto& c : cases) {
        std::filesystem::remove(file_);
        PtySession setup({"--config", file_.string(), "password"});
        for (const Answer& answer : c.answers) {
            // Without the count, the first showing still in the output would satisfy the wait and
            // the next answer would be typed too early.
            ASSERT_TRUE(setup.wait_for(answer.prompt, answer.times))
                << c.what << ": " << setup.output();
            EXPECT_FALSE(setup.echo_on()) << c.what;
            setup.type(answer.line + "\r");
        }
        EXPECT_EQ(setup.wait_exit(), c.status) << c.what << ": " << setup.output();
        EXPECT_NE(setup.output().find(c.message), std::string::npos)
            << c.what << ": " << setup.output();
        EXPECT_TRUE(setup.echo_on()) << c.what;
        EXPECT_EQ(std::filesystem::exists(file_), c.status == 0) << c.what;
    }
}

TEST_F(SetupOnTerminal, CtrlCAndEndOfInputCancelAndRestoreTheEcho) {
    // Ctrl-C on an empty line, Ctrl-C after part of an entry, and Ctrl-D, the end of input. They
    // share the status 130, which is 128 + SIGINT (2), though Ctrl-D sends no signal.
    for (const char* key : {"\x03", "letm\x03", "\x04"}) {
        PtySession setup({"--config", file_.string(), "password"});
        ASSERT_TRUE(setup.wait_for(kFirstPrompt)) << setup.output();
        setup.type(key);
        EXPECT_EQ(setup.wait_exit(), 130) << setup.output();
        EXPECT_NE(setup.output().find("cancelled; the password is unchanged"), std::string::npos)
            << setup.output();
        EXPECT_TRUE(setup.echo_on());
        EXPECT_FALSE(std::filesystem::exists(file_));
    }
    // Ctrl-C at the second prompt as well.
    PtySession setup({"--config", file_.string(), "password"});
    ASSERT_TRUE(setup.wait_for(kFirstPrompt));
    setup.type("letmein\r");
    ASSERT_TRUE(setup.wait_for(kSecondPrompt));
    setup.type("\x03");
    EXPECT_EQ(setup.wait_exit(), 130);
    EXPECT_TRUE(setup.echo_on());
}

// Every signal that ends the process while the echo is off gives the echo back: the
// ones the prompt reads cancel the command, the others end it after the emergency restore.
TEST_F(SetupOnTerminal, EndingSignalsAtThePromptRestoreTheEcho) {
    // For SIGTERM, 130 instead of 143 shows that the process exited by itself; the entries with
    // 128 + the signal must really die of it, even though the echo is restored first.
    const struct {
        int signo;
        int status;
    } cases[] = {
        {SIGTERM, 130},
        {SIGHUP, 130},
        {SIGINT, 130},
        {SIGQUIT, 130},
        {SIGUSR1, 128 + SIGUSR1},
        {SIGALRM, 128 + SIGALRM},
        {SIGPIPE, 128 + SIGPIPE},
        {SIGXCPU, 128 + SIGXCPU},
        {SIGSEGV, 128 + SIGSEGV},
        {SIGABRT, 128 + SIGABRT},
        {SIGRTMIN, 128 + SIGRTMIN},
    };
    for (const auto& c : cases) {
        PtySession setup({"--config", file_.string(), "password"});
        ASSERT_TRUE(setup.wait_for(kFirstPrompt)) << setup.output();
        // No Enter follows, so the signal meets a prompt with an unfinished entry.
        setup.type("letm");
        setup.signal(c.signo);
        EXPECT_EQ(setup.wait_exit(), c.status) << strsignal(c.signo) << ": " << setup.output();
        EXPECT_TRUE(setup.echo_on()) << strsignal(c.signo);
        EXPECT_FALSE(std::filesystem::exists(file_));
    }
}

TEST_F(SetupOnTerminal, PasswordNeedsATerminal) {
    // Neither standard input nor a controlling terminal is there to read a password from.
    PtySession setup({"--config", file_.string(), "password"}, /*with_terminal=*/false);
    EXPECT_EQ(setup.wait_exit(), 1);
    EXPECT_NE(setup.output().find("needs a terminal"), std::string::npos) << setup.output();
}

TEST_F(SetupOnTerminal, CheckExitStatus) {
    // 1 stands for settings that don't pass the check, and the call without a FILE at the end gets
    // 2 for wrong usage.
    const struct {
        const char* what;
        mode_t mode;  // 0: no file
        int status;
    } cases[] = {{"private file", 0600, 0}, {"group-writable", 0660, 1}, {"missing", 0, 1}};
    for (const auto& c : cases) {
        std::filesystem::remove(file_);
        if (c.mode != 0) {
            folder_.write("settings.toml", settings_text(cheap_letmein_hash()), c.mode);
        }
        PtySession setup({"--config", file_.string(), "check"});
        EXPECT_EQ(setup.wait_exit(), c.status) << c.what << ": " << setup.output();
    }
    PtySession usage({"--config"});
    EXPECT_EQ(usage.wait_exit(), 2) << usage.output();
}

}  // namespace
}  // namespace accessgate
