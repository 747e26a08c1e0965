// The record that the console unit's gates keep across themselves, and the unit's end
// where it must change nothing: no record, or another console's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "linux_console/console_release.h"
#include "linux_console/held_record.h"
#include "linux_console/kernel_log_level.h"
#include "linux_console/virtual_console.h"
#include "os/host_error.h"
#include "settings_test_support.h"

namespace accessgate {
namespace {

using settings_testing::TempFolder;

mode_t mode_of(const std::filesystem::path& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

TEST(HeldRecord, TextAndParse) {
    const HeldRecord record{1, "438\n"};
    EXPECT_EQ(held_record_text(record), "console 1\nsysrq 438\n");
    EXPECT_EQ(parse_held_record(held_record_text(record)), record);
    EXPECT_EQ(parse_held_record("console 63\nsysrq 0\n"), (HeldRecord{63, "0\n"}));
    const HeldRecord quiet{2, "438\n", true};
    EXPECT_EQ(held_record_text(quiet), "console 2\nsysrq 438\nkernel-messages off\n");
    EXPECT_EQ(parse_held_record(held_record_text(quiet)), quiet);

    for (const char* damaged : {
             "",
             "console 1\n",
             "console 0\nsysrq 438\n",   // no such console
             "console 64\nsysrq 438\n",  // nor this one
             "console 1x\nsysrq 438\n",
             "console 1\nsysrq 438",  // cut off before its line end
             "console 1\nsysrq \n",
             "console 1\nsysrq 4 8\n",
             "console 1\nsysrq 438\nmore\n",
             "console 1\nsysrq 438\nkernel-messages on\n",
             "console 1\nsysrq 438\nkernel-messages off",
             "console 1\nsysrq 438\nkernel-messages off\nmore\n",
             "sysrq 438\nconsole 1\n",
         }) {
        EXPECT_EQ(parse_held_record(damaged), std::nullopt) << damaged;
    }
}

TEST(KernelLogLevel, OffOnlyAtTheLeastLevel) {
    EXPECT_FALSE(kernel_messages_off_in("7\t4\t1\t7\n"));
    EXPECT_FALSE(kernel_messages_off_in("2\t4\t1\t7\n"));
    EXPECT_TRUE(kernel_messages_off_in("1\t4\t1\t7\n"));  // dmesg -D, CONSOLE_OFF
    EXPECT_TRUE(kernel_messages_off_in("3\t4\t3\t7\n"));  // a raised least level
    EXPECT_FALSE(kernel_messages_off_in(""));
    EXPECT_FALSE(kernel_messages_off_in("1\t4\n"));
}

TEST(HeldRecordFile, WrittenReadAndRemoved) {
    const TempFolder temp;
    const std::filesystem::path folder = temp.path() / "accessgate";
    const HeldRecordFile file(folder);
    EXPECT_EQ(file.read(), std::nullopt);  // no folder yet
    file.remove();                         // nothing to remove

    file.write({1, "438\n"});
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(folder / "consoles-held"), 0600u);
    EXPECT_EQ(file.read(), (HeldRecord{1, "438\n"}));
    file.write({2, "438\n"});  // taken over by another console's gate: replaced whole
    EXPECT_EQ(file.read(), (HeldRecord{2, "438\n"}));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);

    file.remove();
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_EQ(file.read(), std::nullopt);
}

TEST(HeldRecordFile, RefusesWhatOthersCouldHaveWritten) {
    const TempFolder temp;
    const std::filesystem::path folder = temp.path() / "accessgate";
    const HeldRecordFile file(folder);

    // A folder others may enter or change.
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    EXPECT_THROW(file.write({1, "438\n"}), HostError);
    EXPECT_THROW(file.read(), HostError);
    ::chmod(folder.c_str(), 0700);

    // A record others may read, one that is a link, one that is damaged.
    file.write({1, "438\n"});
    const std::filesystem::path record = folder / "consoles-held";
    ::chmod(record.c_str(), 0644);
    EXPECT_THROW(file.read(), HostError);
    std::filesystem::remove(record);
    std::filesystem::create_symlink(temp.path() / "elsewhere", record);
    temp.write("elsewhere", "console 1\nsysrq 0\n");
    EXPECT_THROW(file.read(), HostError);
    std::filesystem::remove(record);
    std::ofstream(record) << "console 1\n";
    ::chmod(record.c_str(), 0600);
    EXPECT_THROW(file.read(), HostError);

    // The folder itself a link to a private folder.
    const HeldRecordFile through_link(temp.path() / "link");
    std::filesystem::create_directory_symlink(folder, temp.path() / "link");
    EXPECT_THROW(through_link.read(), HostError);
    EXPECT_THROW(through_link.write({1, "438\n"}), HostError);
}

// The release's argument, the unit's instance name.
TEST(ConsoleRelease, ConsoleNamedByTheInstance) {
    EXPECT_EQ(virtual_console_named("tty1"), 1);
    EXPECT_EQ(virtual_console_named("tty63"), 63);
    for (const char* other :
         {"", "tty", "tty0", "tty64", "tty1x", "tty-1", "ttyS0", "1", "pts/1"}) {
        EXPECT_EQ(virtual_console_named(other), std::nullopt) << other;
    }
}

// Without a record, or with the record of the console whose gate holds the consoles
// now, the end of another console's unit (a gate refused there, say) gives nothing back.
TEST(ConsoleRelease, LeavesWhatIsNotItsOwn) {
    const TempFolder temp;
    const HeldRecordFile file(temp.path() / "accessgate");
    constexpr int kNoConsole = -1;  // never reached: nothing is given back

    ReleaseOutcome outcome = release_held_consoles(kNoConsole, 1, file);
    EXPECT_FALSE(outcome.released);
    EXPECT_TRUE(outcome.failures.empty());

    file.write({1, "438\n"});
    outcome = release_held_consoles(kNoConsole, 2, file);
    EXPECT_FALSE(outcome.released);
    EXPECT_TRUE(outcome.failures.empty());
    EXPECT_EQ(file.read(), (HeldRecord{1, "438\n"}));
}

}  // namespace
}  // namespace accessgate
