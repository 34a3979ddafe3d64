#include "platform/system_tools.h"

#include <windows.h>

namespace velquin::platform {

const SystemTools& system_tools() {
    static const SystemTools tools{
        .download = "curl.exe",
        .hash = "certutil",
        .hash_args_before = {"-hashfile"},
        .hash_args_after = {"SHA256"},
        .interpreter = "cmd",
        .interpreter_args = {"/c"},
        .script_extension = ".cmd",
        .runner = RunnerFlavour::Cmd,
    };
    return tools;
}

long current_process_id() {
    return static_cast<long>(GetCurrentProcessId());
}

}  // namespace velquin::platform
