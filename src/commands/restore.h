/*
 * Declares the command that restarts the backend into a restore of the data staged under data_dir.
 */
#pragma once
#include <string>

#include "common/result.h"
#include "shell/shell.h"

namespace velquin::commands {

Result<void> restart_with_restore(const shell::AppHandle& app, const std::string& data_dir);

}  // namespace velquin::commands
