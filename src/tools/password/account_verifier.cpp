#include "password/account_verifier.h"

#include <security/pam_appl.h>
#include <string.h>

#include <array>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "core/stack_wipe.h"
#include "os/host_error.h"
#include "os/user_account.h"
#include "password/crypt_work.h"
#include "password/secret_bytes.h"

namespace accessgate {
namespace {

// What the conversation hands PAM: the entry for every prompt that asks for a secret.
struct Conversation {
    const SecretBytes* phrase;
};

// A copy in memory that PAM frees (with free, after wiping it as its items are wiped).
char* pam_copy(std::string_view bytes) {
    auto* copy = static_cast<char*>(std::calloc(bytes.size() + 1, 1));
    if (copy != nullptr) {
        bytes.copy(copy, bytes.size());
    }
    return copy;
}

void drop_replies(pam_response* replies, int count) {
    for (int i = 0; i < count; ++i) {
        if (replies[i].resp != nullptr) {
            explicit_bzero(replies[i].resp, strlen(replies[i].resp));
            std::free(replies[i].resp);
        }
    }
    std::free(replies);
}

// PAM's conversation: the password for a hidden prompt; messages are passed over (the
// gate's screen shows only its own texts); a prompt that would echo what is typed (a
// user name, a code) is something the gate cannot answer, so the conversation fails.
int converse(int count, const pam_message** messages, pam_response** replies_out, void* data) {
    if (count <= 0 || count > PAM_MAX_NUM_MSG) {
        return PAM_CONV_ERR;
    }
    const auto& conversation = *static_cast<const Conversation*>(data);
    auto* replies = static_cast<pam_response*>(std::calloc(count, sizeof(pam_response)));
    if (replies == nullptr) {
        return PAM_BUF_ERR;
    }
    for (int i = 0; i < count; ++i) {
        switch (messages[i]->msg_style) {
            case PAM_PROMPT_ECHO_OFF:
                replies[i].resp = pam_copy(conversation.phrase->view());
                if (replies[i].resp == nullptr) {
                    drop_replies(replies, count);
                    return PAM_BUF_ERR;
                }
                break;
            case PAM_ERROR_MSG:
            case PAM_TEXT_INFO:
                break;
            default:
                drop_replies(replies, count);
                return PAM_CONV_ERR;
        }
    }
    *replies_out = replies;
    return PAM_SUCCESS;
}

// PAM's answers that say the password is not the account's; every other failure is the
// system's, and the right password would fail the same way.
bool wrong_password(int result) {
    return result == PAM_AUTH_ERR || result == PAM_MAXTRIES || result == PAM_CRED_INSUFFICIENT;
}

std::string pam_failure(pam_handle_t* handle, int result, const std::string& service,
                        const std::string& account) {
    return "cannot check the password of account " + account + " with PAM service " + service +
           ": " + pam_strerror(handle, result);
}

// Ends the PAM transaction however the check ends, so that PAM wipes its items.
struct PamTransaction {
    pam_handle_t* handle = nullptr;
    int last = PAM_SUCCESS;
    ~PamTransaction() {
        if (handle != nullptr) {
            pam_end(handle, last);
        }
    }
};

}  // namespace

AccountVerifier::AccountVerifier(std::string service, std::string account)
    : service_(std::move(service)), account_(std::move(account)) {}

bool AccountVerifier::matches(const Text& entry) const {
    if (entry.bytes().find('\0') != std::string_view::npos) {
        return false;
    }
    int result = PAM_SUCCESS;
    std::string failure;
    {
        const SecretBytes phrase = utf8_phrase(entry.bytes());
        const Conversation conversation{&phrase};
        const pam_conv conv{converse, const_cast<Conversation*>(&conversation)};
        PamTransaction pam;
        result = pam_start(service_.c_str(), account_.c_str(), &conv, &pam.handle);
        if (result == PAM_SUCCESS) {
            // The terminal, for the modules' records of failed attempts.
            std::array<char, 64> tty{};
            if (ttyname_r(STDIN_FILENO, tty.data(), tty.size()) == 0) {
                pam_set_item(pam.handle, PAM_TTY, tty.data());
            }
            // An account without a password is never unlocked by an empty entry.
            result = pam_authenticate(pam.handle, PAM_DISALLOW_NULL_AUTHTOK);
            pam.last = result;
        }
        if (result != PAM_SUCCESS && !wrong_password(result)) {
            failure = pam_failure(pam.handle, result, service_, account_);
        }
    }
    // PAM's and its modules' frames held the entry in some form.
    wipe_stack_below();
    if (!failure.empty()) {
        throw HostError(failure);
    }
    return result == PAM_SUCCESS;
}

UnlockAccount find_unlock_account(const std::string& named) {
    const AccountFound found = find_account(named);
    if (found.name) {
        return {*found.name, {}};
    }
    const std::string which =
        named.empty() ? "the user the gate runs as (uid " + std::to_string(real_user()) + ")"
                      : "account " + named;
    const std::string why = found.error != 0 ? std::string(": ") + strerror(found.error) : "";
    return {{}, "unlock = \"account\": " + which + " is not in the system's accounts" + why};
}

}  // namespace accessgate
