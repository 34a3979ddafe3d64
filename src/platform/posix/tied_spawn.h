#pragma once
// Starting a child that the kernel ends together with the shell's process.
#include <sys/types.h>

namespace velquin::platform::posix {

struct TiedSpawn {
    const char* program = nullptr;
    bool search_path = false;
    char* const* argv = nullptr;
    char* const* envp = nullptr;
    // Each put onto the child's 0, 1, 2 when not -1; otherwise the shell's own is inherited.
    int stdin_fd = -1;
    int stdout_fd = -1;
    int stderr_fd = -1;
};

// As posix_spawn (0 or the errno of the failure, exec failures included; the child starts with
// default signal dispositions, an empty mask and nothing open above 2), and the child is
// killed when the shell's process ends.
int spawn_tied(pid_t& pid, const TiedSpawn& request) noexcept;

}  // namespace velquin::platform::posix
