#pragma once
// The start-up sequence with the shell's window operations and the backend start as
// parameters; startup.cpp binds the application handle and start_backend.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "platform/env.h"
#include "shell/shell.h"

namespace velquin::supervisor {

struct StartupShell {
    std::function<Result<std::filesystem::path>()> resource_dir;
    std::function<bool(std::string_view label)> window_exists;
    std::function<void(std::uint16_t port)> admit_backend;
    std::function<Result<void>(std::string_view label, std::string url)> navigate;
    std::function<Result<void>(shell::WindowBuild request)> build_window;
    std::function<Result<void>(std::string_view label)> focus_window;
};

using StartBackend = std::function<Result<std::uint16_t>(
    const std::filesystem::path& resource_dir, const std::vector<std::string>& extra_args,
    const std::optional<std::string>& ready_marker)>;

// The backend options that ORLAP_DATA_DIR gives (logging the folder when it gives one).
std::vector<std::string> data_dir_options(const platform::EnvValue& data_dir);

// The error window for a start-up error text.
shell::WindowBuild error_window(std::string_view error);

// Start-up sequences run one at a time, in the order their tickets were taken: a start that
// overlaps an earlier one waits until the earlier one has reached its outcome.
std::uint64_t take_startup_ticket();

// The body of one start-up thread, once its ticket's turn has come.
void run_startup_sequence(std::uint64_t ticket, const StartupShell& shell,
                          const StartBackend& start, const std::vector<std::string>& extra_args,
                          const std::optional<std::string>& ready_marker);

}  // namespace velquin::supervisor
