#pragma once
#include <optional>
#include <string>

#include "common/result.h"

namespace velquin::commands {

// The saved file's path, nothing when cancelled.
Result<std::optional<std::string>> save_dialog_file(const std::string& filename,
                                                    const std::string& data_base64);

}  // namespace velquin::commands
