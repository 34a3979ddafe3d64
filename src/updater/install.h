#pragma once
// The hand-off to the installer: the runner script is written and started, then the shell ends.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string_view>

#include "common/result.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "updater/verified_installers.h"

namespace velquin::updater {

struct InstallSetup {
    std::filesystem::path temp_dir;
    const platform::SystemTools& tools;
    const VerifiedInstallers& verified;
    std::function<Result<std::filesystem::path>()> executable_path;
    long wait_pid = 0;  // the process the sh runner waits for
    std::function<void(std::string_view)> log;
    std::function<void(std::chrono::milliseconds)> sleep;
    std::function<void(int)> exit;  // does not return in the shell
};

// Refuses an installer that this process has not verified or that changed since.
// Returns only on failure, or when `exit` returns.
Result<void> install_update_with(const InstallSetup& setup, std::string_view version);

void set_install_dir_env(platform::SpawnRequest& command, const std::filesystem::path& dir);

}  // namespace velquin::updater
