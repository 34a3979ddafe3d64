#pragma once
#include "shell/shell.h"

namespace velquin::commands {

// The application's command handler: false only for a name that is none of its commands.
bool handle_page_command(shell::PageCall& call);

}  // namespace velquin::commands
