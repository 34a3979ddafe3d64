#pragma once
// The page's path commands (`plugin:path|...`): texts by this platform's rules, and the base
// folders of resolve_directory.
#include <string>

#include "shell/base_directory.h"
#include "shell/path_rules.h"
#include "shell/shell.h"

namespace velquin::shell {

struct PathContext {
    paths::PathStyle style = platform::kNativePathStyle;
    std::string current_dir;  // what resolve starts from
    AppFolders folders;
};

// The context of this process for the application `identifier`.
PathContext process_path_context(std::string identifier);

// Answers the call when `name` (after "plugin:path|") is a path command; false otherwise.
bool run_path_command(std::string_view name, const PageCall& call, const PathContext& context);

}  // namespace velquin::shell
