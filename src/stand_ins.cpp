// Stand-in for the page command handler until the command bridge lands; delete with it.
#include "commands/page_commands.h"

namespace velquin::commands {

bool handle_page_command(shell::PageCall&) {
    return false;
}

}  // namespace velquin::commands
