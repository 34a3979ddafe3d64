/*
 * Declares the page-facing link and folder commands, each reporting failure as an error text in
 * its Result.
 */
#pragma once
#include <optional>
#include <string>

#include "common/result.h"

namespace velquin::commands {

Result<void> open_url(const std::string& url);
Result<void> open_directory(const std::string& path);
// The chosen folder, nothing when cancelled.
Result<std::optional<std::string>> pick_directory(const std::optional<std::string>& title,
                                                  const std::optional<std::string>& default_dir);

}  // namespace velquin::commands
