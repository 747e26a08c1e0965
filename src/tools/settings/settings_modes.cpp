/*
 * Judges owners and permission bits that were already fetched and returns the first broken rule as
 * a sentence with its remedy, touching no file itself. The folder is judged before the file,
 * because whoever can write to a folder can put another file in its place, whatever the file's own
 * mode says.
 */
#include "settings/settings_modes.h"

namespace accessgate {
namespace {

constexpr uid_t kRoot = 0;
constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;
constexpr mode_t kReadableByOthers = S_IRGRP | S_IROTH;
constexpr mode_t kPermissionBits = 07777;

// The mode as chmod takes it: 0100640 loses its file-type bits and gives "640", while 01777 keeps
// the sticky bit and gives "1777". Digits come lowest first, so each goes in at the front.
std::string octal(mode_t mode) {
    std::string digits;
    mode &= kPermissionBits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + (mode & 7)));
        mode >>= 3;
    } while (mode != 0);
    // Small modes are padded: 0 gives "000" and 040 gives "040".
    while (digits.size() < 3) {
        digits.insert(digits.begin(), '0');
    }
    return digits;
}

bool trusted_owner(uid_t owner, uid_t me) {
    return owner == me || owner == kRoot;
}

std::string foreign_owner(uid_t owner) {
    return "belongs to another user (uid " + std::to_string(owner) +
           "); it must belong to you or to root";
}

}  // namespace

std::string settings_mode_problem(const std::filesystem::path& file, OwnerAndMode file_stat,
                                  const std::filesystem::path& folder, OwnerAndMode folder_stat,
                                  uid_t me) {
    const std::string folder_name = "its folder " + folder.string();
    if (!trusted_owner(folder_stat.owner, me)) {
        return folder_name + " " + foreign_owner(folder_stat.owner);
    }
    if ((folder_stat.mode & kWritableByOthers) != 0) {
        const std::string problem = folder_name + " can be changed by group or others (mode " +
                                    octal(folder_stat.mode) + ")";
        // A shared folder such as /tmp must stay writable: the file has to move instead.
        if ((folder_stat.mode & S_ISVTX) != 0) {
            return problem + "; keep the file in a folder of your own, such as " +
                   "~/.config/accessgate";
        }
        return problem + "; run: chmod go-w " + folder.string();
    }
    if (!trusted_owner(file_stat.owner, me)) {
        return "the file " + foreign_owner(file_stat.owner);
    }
    // A root-owned file may stay readable by all; the user's own must be private.
    const bool system_wide = file_stat.owner == kRoot;
    // Ownership by root decides this even when root is the one running, so root's own file may be
    // 644 too.
    const std::string fix = system_wide ? "chmod 644 " : "chmod 600 ";
    if ((file_stat.mode & kWritableByOthers) != 0) {
        return "the file can be changed by group or others (mode " + octal(file_stat.mode) +
               "); run: " + fix + file.string();
    }
    // Reached by a user's file of mode 0640, for example: the write mask 022 finds nothing in it,
    // the read mask 044 finds 040.
    if (!system_wide && (file_stat.mode & kReadableByOthers) != 0) {
        return "the file can be read by group or others (mode " + octal(file_stat.mode) +
               "); run: " + fix + file.string();
    }
    return {};
}

}  // namespace accessgate
