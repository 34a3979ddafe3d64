#pragma once
// The script that waits for the shell to end, runs the installer and starts the new shell.
#include <string>
#include <string_view>

namespace velquin::updater {

// The command-interpreter form: 18 CRLF lines, {0} = executable name, {1} = installer file name.
std::string cmd_runner_script(std::string_view executable_name, std::string_view installer_name);

// The POSIX sh form of the same steps, run as `sh SCRIPT PID`. It waits on the process PID
// while it is the executable, finds the installer beside itself and runs it only when its
// SHA-256 is still `sha256`, checked on a private copy that is then the one run.
std::string posix_runner_script(std::string_view executable_name, std::string_view installer_name,
                                std::string_view sha256);

}  // namespace velquin::updater
