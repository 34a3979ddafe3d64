#pragma once
// The updater's page commands.
#include <cstdint>
#include <string>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::updater {

// The manifest object when a newer version is offered, JSON null otherwise.
Result<shell::Json> check_update();

Result<void> download_update(const shell::AppHandle& app, const std::string& url,
                             const std::string& sha256, std::uint64_t size,
                             const std::string& version);
void cancel_update();

// Does not return on success: the process ends with exit code 0.
Result<void> install_update(const std::string& version);

}  // namespace velquin::updater
