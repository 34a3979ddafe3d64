#pragma once
// A second local account for tests of what another user can do to our files: made with
// useradd when missing (needs root), and commands run as it with setpriv.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace velquin::testing {

inline constexpr const char* kOtherUser = "velquin-other";

struct OtherUser {
    uid_t uid;
    gid_t gid;

    // Runs `script` with `sh -c` as this user ($1, $2: the arguments); its exit status.
    int run(const std::string& script, const std::string& one = "",
            const std::string& two = "") const {
        const pid_t child = ::fork();
        if (child == 0) {
            const std::string reuid = "--reuid=" + std::to_string(uid);
            const std::string regid = "--regid=" + std::to_string(gid);
            ::execlp("setpriv", "setpriv", reuid.c_str(), regid.c_str(), "--clear-groups", "--",
                     "sh", "-c", script.c_str(), "sh", one.c_str(), two.c_str(), nullptr);
            ::_exit(127);
        }
        int status = 0;
        if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

// Nothing (the caller skips) when not root or when the account cannot be made.
inline std::optional<OtherUser> other_user() {
    if (::geteuid() != 0) return std::nullopt;
    if (::getpwnam(kOtherUser) == nullptr) {
        const std::string made = std::string(
                                     "useradd --system --no-create-home --shell "
                                     "/usr/sbin/nologin ") +
                                 kOtherUser + " >/dev/null 2>&1";
        (void)std::system(made.c_str());
    }
    const passwd* entry = ::getpwnam(kOtherUser);
    if (entry == nullptr) return std::nullopt;
    return OtherUser{entry->pw_uid, entry->pw_gid};
}

}  // namespace velquin::testing
