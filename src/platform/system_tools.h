#pragma once
// The system tools the updater runs, and the form of its runner script, per OS.
#include <string>
#include <vector>

namespace velquin::platform {

enum class RunnerFlavour { Cmd, PosixSh };

struct SystemTools {
    std::string download;                       // the download tool, searched on PATH
    std::string hash;                           // the SHA-256 tool, searched on PATH
    std::vector<std::string> hash_args_before;  // arguments before the file
    std::vector<std::string> hash_args_after;   // arguments after the file
    std::string interpreter;                    // runs the runner script, searched on PATH
    std::vector<std::string> interpreter_args;  // arguments before the script's path
    bool script_in_cmd_quotes = false;  // the script's path goes as `"PATH"` after cmd's /S /C
    std::string script_extension;
    RunnerFlavour runner = RunnerFlavour::PosixSh;
};

const SystemTools& system_tools();

// The id of the running process (the runner script waits for it to end).
long current_process_id();

}  // namespace velquin::platform
