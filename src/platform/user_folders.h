#pragma once
// The program's own folders on this machine, each of them one user's.
#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace velquin::platform {

// Where the installer and the runner script live. Windows: the temporary folder (%TEMP%, the
// user's own). Linux: `$XDG_CACHE_HOME/<name>` (default `~/.cache/<name>`), on disk so that a
// partial download survives a reboot; the temporary folder's `<name>` only when no home folder
// is known. Made 0700 where missing; an existing folder must be a real one of this user's that
// nobody else can write to. Error: which folder, and why it cannot be used.
Result<std::filesystem::path> program_temp_dir(std::string_view name);

// The base of the log folder when APPDATA gives none. Windows: the temporary folder. Linux:
// `$XDG_STATE_HOME` (default `~/.local/state`), else the temporary folder. The log's own folder
// in it is checked as above (open_append_only with BaseFolder::Checked).
std::filesystem::path log_base_dir();

}  // namespace velquin::platform
