// Runs a piece of a test as a user that the permission bits of the test's
// files hold back: "nobody" when the tests run as root (root's rights would
// pass over the bits), the test's own user otherwise.  The piece runs in a
// child process; its answer comes back as the exit status.
#pragma once

#include <functional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "config/debug.h"

namespace files_test {

constexpr uid_t kNobody = 65534;

inline bool running_as_root() { return ::geteuid() == 0; }

// Mode of a file that the other user may read but not write: its owner
// (root, or the test's user) reads it and, as root, writes it.
inline mode_t readable_not_writable_mode() { return running_as_root() ? 0644 : 0466; }
// Mode of a file that the other user may write but not read.  For a test
// run by an ordinary user the other user is the test's own, so the owner
// too is kept from reading it.
inline mode_t unreadable_mode() { return running_as_root() ? 0222 : 0200; }
// The mode that lets the test itself read such a file back afterwards (as
// an ordinary user it needs its read permission again; root reads anyway).
inline mode_t readable_again_mode() { return unreadable_mode() | 0400; }

// True when `body` ran in a child process (as the other user when
// `other_user` is set) and returned true.  For the other user the current
// directory must let that user in and create files (0777).
inline bool in_child(const std::function<bool()>& body, bool other_user) {
    const pid_t child = ::fork();
    if (child < 0) return false;
    if (child == 0) {
        if (other_user && running_as_root() && (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
            ::_exit(90);
        }
        const bool ok = body();
        dbg_reset_state();  // closes the debug log
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child) return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline bool as_other_user(const std::function<bool()>& body) { return in_child(body, true); }

}  // namespace files_test
