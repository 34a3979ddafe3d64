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
        // /S: cmd takes the text inside the outer quotes as it is, so a folder named with
        // & ( ) ^ , ; = still names the script.
        .interpreter_args = {"/S", "/C"},
        .script_in_cmd_quotes = true,
        .script_extension = ".cmd",
        .runner = RunnerFlavour::Cmd,
    };
    return tools;
}

long current_process_id() {
    return static_cast<long>(GetCurrentProcessId());
}

}  // namespace velquin::platform
