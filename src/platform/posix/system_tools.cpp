/*
 * Provides the POSIX choice of external tools as one static table: curl for downloads, sha256sum
 * for hashes, and sh running .sh scripts. It also reports the process id from getpid.
 */
#include "platform/system_tools.h"

#include <unistd.h>

namespace velquin::platform {

const SystemTools& system_tools() {
    // The table is built once, on first call, and every caller gets a reference to that same
    // object.
    static const SystemTools tools{
        .download = "curl",
        .hash = "sha256sum",
        .hash_args_before = {},
        .hash_args_after = {},
        .interpreter = "sh",
        .interpreter_args = {},
        .script_in_cmd_quotes = false,
        .script_extension = ".sh",
        .runner = RunnerFlavour::PosixSh,
    };
    return tools;
}

long current_process_id() {
    return static_cast<long>(getpid());
}

}  // namespace velquin::platform
