#pragma once
// Starting, watching and stopping the backend server.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"

namespace velquin::supervisor {

// Finds, starts and reads the backend until it is ready; the port or an error text.
Result<std::uint16_t> start_backend(const std::filesystem::path& resource_dir,
                                    const std::vector<std::string>& extra_args,
                                    const std::optional<std::string>& ready_marker);

// Stops the backend held in BACKEND_CHILD (if any), waits for it and releases it.
void kill_backend();

// The text of a path: invalid Unicode becomes U+FFFD, a leading "\\?\" is removed.
std::string path_to_string(const std::filesystem::path& path);

// "读取后端输出失败：{}" with the error's description.
std::string backend_read_error(const std::string& description);

// Empties LAST_BACKEND_ERROR (before a restart into a restore).
void clear_last_backend_error();

}  // namespace velquin::supervisor
