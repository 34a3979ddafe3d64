#pragma once
// The link launchers, tried in order. Only for files in this folder.
#include <string>
#include <vector>

#include "common/result.h"
#include "platform/process.h"

namespace velquin::platform::win32 {

// "rundll32.exe url.dll,FileProtocolHandler URL", then "explorer.exe URL", both from the
// Windows folders (never a same-named file elsewhere), started without creation flags.
std::vector<SpawnRequest> link_launchers(const std::string& url);

// Starts the first launcher that can be started and releases it (handles closed at once).
// Error: the system's description of the last launcher's failure.
Result<void> start_first(const std::vector<SpawnRequest>& launchers);

}  // namespace velquin::platform::win32
